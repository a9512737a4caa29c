// Against the simulator: identification and read-out in the NMEA and SDI-12
// modes, and the composite message spread into the sensor messages.
#include "data_link_fixture.h"

namespace {

class DataModeTest : public DataLinkTest, public ::testing::WithParamInterface<char> {};

TEST_P(DataModeTest, IdentifiesTheModeAndReadsEveryReadoutCommand) {
    const char mode = GetParam();
    Connect(Mode(mode, '4'));
    EXPECT_EQ(engine->GetAddress(), "4");
    const bool sdi = mode == 'S' || mode == 'R';
    const std::vector<std::string> received = Received();
    for (const std::string& code : ReadoutCodes()) {
        EXPECT_EQ(CountOf(received, (sdi ? "?X" : "?") + code), 1) << code;
        const CKVPropList& props = engine->GetDictionary().FindByName(code)->GetProps();
        for (int id = 1; id <= props.GetCounter(); ++id) {
            const KVComProp* prop = props.FindByID(id);
            EXPECT_EQ(prop->GetValue(), DeviceValue(code, prop->GetID())) << code << "," << prop->GetID();
        }
    }
    EXPECT_EQ(driver->disconnectedCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DataModeTest, ::testing::Values('N', 'Q', 'S', 'R'),
                         [](const auto& info) { return std::string(1, info.param); });

// The composite message's items land in R1 to R4 without their unit letter.
void ExpectSpread(KVComFile& engine, const std::string& line) {
    ASSERT_FALSE(line.empty());
    const auto items = ItemsOf(line);
    ASSERT_GE(items.size(), 3u) << line;
    for (const auto& [id, value] : items) {
        std::string stored, unit;
        for (const char* code : {"R1", "R2", "R3", "R4"}) {
            if (!engine.GetDictionary().FindProp(code, id)) continue;
            stored = engine.GetValue(code, id);
            unit = engine.GetValue2(code, id);
            break;
        }
        EXPECT_EQ(stored + unit, value) << id << " in " << line;
        EXPECT_FALSE(unit.empty()) << id;
    }
}

TEST_F(DataLinkTest, ThePolledCompositeMessageIsSpreadIntoItsCommands) {
    app.composite = 1;
    Connect(Mode('P'));
    Queue("R0");
    ASSERT_TRUE(RunUntilDone("R0", 3000));
    EXPECT_EQ(Received().back(), "?R0");
    ExpectSpread(*engine, LastLine("0R0,"));
    EXPECT_EQ(DoneCount("R0"), 1);
}

TEST_F(DataLinkTest, TheAutomaticCompositeMessageIsSpreadIntoItsCommands) {
    app.composite = 1;
    Connect(Mode('A'), [](SimDevice& d, int64_t now) { d.SetValue("XU", "I", "5", now); });
    Queue("R0", OMK_POLL_AUTO, 5);
    ASSERT_TRUE(RunUntilDone("R0", 15000));
    ExpectSpread(*engine, LastLine("0R0,"));
    // The single-sensor messages that come besides it are not stored.
    ASSERT_TRUE(RunUntil([&] { return !LastLine("0R1,").empty(); }, 15000));
    const auto wind = ItemsOf(LastLine("0R1,"));
    ASSERT_TRUE(wind.count("Dn"));
    EXPECT_EQ(Value("R1", "Dn"), "");
}

// In automatic mode with the composite message the supervisor's data are
// kept as in polled mode: the composite message's Th, Vh, Vs, Vr and Id go
// into R5 (Id has no unit letter and keeps its digit), and R5's own message
// is stored and told to the window that waits for it (the heating
// adjustment, the voltage monitor).
TEST_F(DataLinkTest, InAutomaticCompositeModeTheSupervisorDataAreKept) {
    app.composite = 1;
    Connect(Mode('A'), [](SimDevice& d, int64_t now) {
        d.SetValue("XU", "I", "5", now);
        d.SetValue("SU", "I", "0", now);  // R5 of its own only later
        d.SetValue("SU", "R", "1111100011111000", now);
    });
    Queue("R0", OMK_POLL_AUTO, 5);
    ASSERT_TRUE(RunUntilDone("R0", 15000));
    const auto composite = ItemsOf(LastLine("0R0,"));
    for (const char* id : {"Th", "Vh", "Vs", "Vr", "Id"}) {
        ASSERT_TRUE(composite.count(id)) << id << " in " << LastLine("0R0,");
        EXPECT_EQ(Value("R5", id) + (std::string(id) == "Id" ? "" : engine->GetValue2("R5", id)), composite.at(id))
            << id;
    }
    EXPECT_EQ(Value("R5", "Id"), "0");

    Script([](SimDevice& d, int64_t now) { d.SetValue("SU", "I", "5", now); });
    Queue("R5", OMK_POLL_AUTO, 5);
    ASSERT_TRUE(RunUntilDone("R5", 15000));
    for (const auto& [id, value] : ItemsOf(LastLine("0R5,")))
        EXPECT_EQ(Value("R5", id) + (id == "Id" ? "" : engine->GetValue2("R5", id)), value) << id;
}

TEST_F(DataLinkTest, TheCrcCompositeMessageIsSpreadIntoTheCrcCommands) {
    app.composite = 1;
    Connect(Mode('p'));
    Queue("r0");
    ASSERT_TRUE(RunUntilDone("r0", 3000));
    std::string line = LastLine("0r0,");
    ASSERT_GT(line.size(), 3u);
    line.resize(line.size() - 3);
    for (const auto& [id, value] : ItemsOf(line)) {
        std::string stored;
        for (const char* code : {"r1", "r2", "r3", "r4"})
            if (engine->GetDictionary().FindProp(code, id)) {
                stored = Value(code, id) + engine->GetValue2(code, id);
                break;
            }
        EXPECT_EQ(stored, value) << id;
    }
}

}  // namespace
