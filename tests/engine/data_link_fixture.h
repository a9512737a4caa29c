// End-to-end tests of the data, NMEA, SDI-12 and test-mode messages: the
// engine against the simulator on the virtual clock, clocked by a driver
// that also takes the SDI-12 measurement notice of the main view, and a
// window that waits for the answers.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data_fixture.h"
#include "link_fixture.h"
#include "sim/build_paths.h"

// The driver as the main view: it is the engine's owner window and takes
// the announced SDI-12 measurements.
class ViewDriver : public EngineDriver, public KVLastMessageTarget {
public:
    using EngineDriver::EngineDriver;
    std::vector<std::pair<int, int>> announced;  // (measurement number, wait in seconds)
    void SetLastMessage(int kind, int seconds) override { announced.emplace_back(kind, seconds); }
};

// The items of a data line "<address><code>,<id>=<value>,...": id -> value.
inline std::map<std::string, std::string> ItemsOf(const std::string& line) {
    std::map<std::string, std::string> items;
    const AssignmentList list = SplitAssignmentList(line);
    for (const auto& [id, value] : list.items) items[id] = value;
    return items;
}

class DataLinkTest : public LinkTest {
protected:
    RecorderWnd dialog;  // the window whose requests the tests queue
    ViewDriver* view = nullptr;

    // The simulator with the settings that setup gives it, the engine with
    // the shipped dictionary, and the driver's timer running.
    void StartDevice(const SimConfig& config, const std::function<void(SimDevice&, int64_t)>& setup = {}) {
        sim = SimVirtualDevice::Attach(kSimCom, config);
        if (setup) Script(setup);
        engine = std::make_unique<KVComFile>(app);
        engine->SetComposite(app.composite != 0);
        engine->LoadDictionary(build_paths::ShippedDictionary());
        auto driven = std::make_unique<ViewDriver>(*engine);
        view = driven.get();
        driver = std::move(driven);
        driver->Start();
    }
    void Connect(const SimConfig& config, const std::function<void(SimDevice&, int64_t)>& setup = {}) {
        StartDevice(config, setup);
        ASSERT_TRUE(RunUntilConnected());
        ASSERT_EQ(engine->GetProtocol(), std::string(1, config.mode));
    }

    void Queue(const std::string& code, int kind = OMK_SEND_ONCE, int interval = 0) {
        engine->QueueCommand("TEST", dialog.Handle(), 1, kind, interval, code);
    }
    int IdOf(const std::string& code) const { return engine->GetDictionary().FindByName(code)->GetID(); }
    int DoneCount(const std::string& code) const {
        int n = 0;
        for (const RecorderWnd::Entry& e : dialog.got) n += e == Done(IdOf(code));
        return n;
    }
    bool RunUntilDone(const std::string& code, int64_t ms = 10000) {
        return RunUntil([&] { return DoneCount(code) > 0; }, ms);
    }
    std::string DeviceValue(const std::string& code, const std::string& id) {
        std::string value;
        Script([&](SimDevice& d, int64_t) { value = d.Value(code, id); });
        return value;
    }
    // The last line that the engine received and that begins with prefix.
    std::string LastLine(const std::string& prefix) const {
        for (auto it = driver->lines.rbegin(); it != driver->lines.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return *it;
        return "";
    }
    std::string Value(const std::string& code, const std::string& id) { return engine->GetValue(code, id); }
    std::vector<std::string> StoredValues(const std::string& code) const {
        return PropertyValues(engine->GetDictionary(), code);
    }
};
