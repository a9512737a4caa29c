// A change of the communication mode against the simulator, on the virtual
// clock: every change between the ASCII and NMEA modes, both ways, with the
// device confirming it in its old form and in its new one (CRC or plain).
// The answer that confirms the change sets the one letter confirmed, and the
// next request is answered in the new mode.

#include "link_fixture.h"

namespace {

constexpr char kModes[] = {'P', 'p', 'A', 'a', 'Q', 'N'};

struct ModeChange {
    char from;
    char to;
    bool newForm;  // the device answers in the new mode's form
};

void PrintTo(const ModeChange& c, std::ostream* os) {
    *os << c.from << " to " << c.to << (c.newForm ? ", answered in the new form" : ", answered in the old form");
}

std::vector<ModeChange> EveryModeChange() {
    std::vector<ModeChange> changes;
    for (bool newForm : {false, true})
        for (char from : kModes)
            for (char to : kModes)
                if (from != to) changes.push_back({from, to, newForm});
    return changes;
}

class ModeChangeLink : public LinkTest, public ::testing::WithParamInterface<ModeChange> {
protected:
    int IdOf(const std::string& code) { return engine->GetDictionary().FindByName(code)->GetID(); }
    bool Told(int notifyIdOrCommand) {
        for (const EngineDriver::Notice& n : driver->notices)
            if (n.msg == WM_KV_COMMAND_DONE && n.wParam == plat::WPARAM(notifyIdOrCommand)) return true;
        return false;
    }
};

TEST_P(ModeChangeLink, TheConfirmingAnswerSetsTheNewLetterInEitherForm) {
    const ModeChange& c = GetParam();
    SimConfig config = Mode(c.from);
    config.modeChangeInNewForm = c.newForm;
    Start(config);
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_EQ(engine->GetProtocol(), std::string(1, c.from));

    driver->notices.clear();
    engine->SetValue("XU", "M", std::string(1, c.to), CHANGE_IF_DIFFERENT);
    engine->SendSettings("DEVSET", driver->Handle(), 2, "XU");
    ASSERT_TRUE(RunUntil([&] { return Told(IdOf("XU")); }, 5000));
    EXPECT_EQ(engine->GetProtocol(), std::string(1, c.to));
    std::string deviceMode;
    Script([&](SimDevice& d, int64_t) { deviceMode = std::string(1, d.Mode()); });
    EXPECT_EQ(deviceMode, std::string(1, c.to));

    // The link goes on in the new mode: a read is answered and released.
    driver->notices.clear();
    engine->QueueCommand("DEVSET", driver->Handle(), 3, OMK_SEND_ONCE, 0, "SU");
    EXPECT_TRUE(RunUntil([&] { return Told(IdOf("SU")); }, 5000));
    EXPECT_EQ(engine->IsConnected(), 1);
}

INSTANTIATE_TEST_SUITE_P(AsciiAndNmea, ModeChangeLink, ::testing::ValuesIn(EveryModeChange()), [](const auto& info) {
    auto name = [](char mode) { return std::string(1, mode) + (islower(mode) ? "crc" : ""); };
    return name(info.param.from) + "To" + name(info.param.to) + (info.param.newForm ? "InTheNewForm" : "InTheOldForm");
});

}  // namespace
