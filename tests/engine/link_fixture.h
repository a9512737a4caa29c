// The link against the device simulator on a virtual COM port, clocked by
// the EngineDriver as the main view clocks it, on the virtual clock.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineDriver.h"
#include "engine_fixture.h"
#include "platform/logfile.h"
#include "platform/serial_virtual.h"
#include "sim/virtual_device.h"
#include "sim/build_paths.h"

constexpr int kSimCom = 7;

// Every line of a text file, without its CR LF (the logs' buffered text written first).
inline std::vector<std::string> FileLines(const std::string& path) {
    plat::FlushLogFiles();
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The texts of the log lines, without their time stamps.
inline std::vector<std::string> LogTexts(const std::string& path) {
    std::vector<std::string> texts;
    for (const std::string& line : FileLines(path)) {
        const size_t bar = line.find("  | ");
        if (bar != std::string::npos) texts.push_back(line.substr(bar + 4));
    }
    return texts;
}

inline bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

inline std::vector<std::string> BoxTextsOf(const plat::MessageBoxScript& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes.Shown()) texts.push_back(box.text);
    return texts;
}

class LinkTest : public ::testing::Test {
protected:
    MessageCoreScope core;
    TempHome home;
    KVAppSettingsStub app;
    plat::MessageBoxScript boxes;
    std::shared_ptr<SimVirtualDevice> sim;
    std::unique_ptr<KVComFile> engine;
    std::unique_ptr<EngineDriver> driver;

    LinkTest() { app.port = "COM" + std::to_string(kSimCom); }
    ~LinkTest() override {
        driver.reset();
        engine.reset();
        plat::DetachVirtualDevice(kSimCom);
    }

    // The simulator on the COM port, the engine with the shipped dictionary
    // and the driver's timer running (its first tick connects).
    void Start(const SimConfig& config = {}) {
        sim = SimVirtualDevice::Attach(kSimCom, config);
        engine = std::make_unique<KVComFile>(app);
        engine->SetComposite(app.composite != 0);
        engine->LoadDictionary(build_paths::ShippedDictionary());
        driver = std::make_unique<EngineDriver>(*engine);
        driver->Start();
    }
    SimConfig Mode(char mode, char address = '0') {
        SimConfig config;
        config.mode = mode;
        config.address = address;
        return config;
    }
    void Script(const std::function<void(SimDevice&, int64_t)>& fn) { sim->Script(fn); }

    bool RunUntil(const std::function<bool()>& pred, int64_t ms) { return plat::RunUntil(pred, ms); }
    bool RunUntilConnected(int64_t ms = 10000) {
        return RunUntil([&] { return driver->connectedCount > 0; }, ms);
    }
    bool RunUntilDisconnected(int64_t ms) {
        return RunUntil([&] { return driver->disconnectedCount > 0; }, ms);
    }

    std::vector<std::string> ComLog() const { return LogTexts(engine->GetComLogPath()); }
    std::vector<std::string> PortLog() const { return LogTexts(engine->GetPort().GetLogPath()); }
    // The request lines that the simulator received.
    std::vector<std::string> Received() {
        std::vector<std::string> lines;
        Script([&](SimDevice& d, int64_t) { lines.assign(d.ReceivedLines().begin(), d.ReceivedLines().end()); });
        return lines;
    }
    int CountOf(const std::vector<std::string>& texts, const std::string& text) const {
        int n = 0;
        for (const std::string& t : texts) n += t == text;
        return n;
    }
    std::vector<std::string> ReadoutCodes() const {
        std::vector<std::string> codes;
        for (int id = 1; id <= engine->GetDictionary().GetCounter(); ++id) {
            const KVComCommand* command = engine->GetDictionary().FindByID(id);
            if (command && command->GetType() == CMD_TYPE_READOUT) codes.push_back(command->GetName());
        }
        return codes;
    }
};

// The link up with the simulator, the driver's notices so far forgotten.
class LinkUpTest : public LinkTest {
protected:
    void SetUp() override {
        Start();
        ASSERT_TRUE(RunUntilConnected());
        driver->notices.clear();
    }
    int IdOf(const std::string& code) { return engine->GetDictionary().FindByName(code)->GetID(); }
    std::string DeviceValueOf(const std::string& code, const std::string& id) {
        std::string value;
        Script([&](SimDevice& d, int64_t) { value = d.Value(code, id); });
        return value;
    }
};
