// Shared pieces of the tests of the data, test-mode, NMEA and SDI-12
// parsers: the engine's com log read back, and queue records that wait
// for an answer.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "engine_fixture.h"

// The values of a command's properties in creation order.
inline std::vector<std::string> PropertyValues(const CKVComList& dictionary, const std::string& code) {
    std::vector<std::string> values;
    const KVComCommand* command = dictionary.FindByName(code);
    for (int id = 1; command && id <= command->GetPropCount(); ++id)
        values.push_back(command->GetProps().FindByID(id)->GetValue());
    return values;
}

class ParserTest : public EngineTest {
protected:
    // The texts of the com log lines written so far, without time stamps.
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        plat::FlushLogFiles();
        std::ifstream in(engine.GetComLogPath(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            const size_t bar = line.find("  | ");
            lines.push_back(bar == std::string::npos ? line : line.substr(bar + 4));
        }
        return lines;
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : LogLines())
            if (line == text) return true;
        return false;
    }

    // A record of the window that waits for an answer under key (written).
    COutMessage* Waiting(RecorderWnd& window, const std::string& key, int kind = OMK_SEND_ONCE) {
        COutMessage* message = engine.GetQueue().AddMessage("TEST", window.Handle(), 1, kind, 0, key);
        message->SetState(OMS_SENT);
        return message;
    }
    int IdOf(const std::string& code) {
        const KVComCommand* command = Dictionary().FindByName(code);
        return command ? command->GetID() : 0;
    }
    std::string Value(const std::string& code, const std::string& id) { return engine.GetValue(code, id); }
    std::vector<std::string> Values(const std::string& code) { return PropertyValues(Dictionary(), code); }
    std::string Value2(const std::string& code, const std::string& id) { return engine.GetValue2(code, id); }
};
