// Against the simulator in test mode: a device left in test mode at the
// identification, and the test readings of every test selection reaching
// the "TR" listener.
#include "data_link_fixture.h"

namespace {

// The fields of a test line after its address and comma.
std::vector<std::string> FieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = line.find(',') + 1;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields;
}

class TestModeLinkTest : public DataLinkTest {
protected:
    // Switches the connected device into test mode with the selection, as
    // the adjustment and test windows do, and listens for the readings.
    void EnterTestMode(const std::string& selection) {
        engine->GetQueue().AddMessage("TEST", dialog.Handle(), 0, OMK_LISTEN, 0, "TR");
        engine->SetValue("XU", "T", selection, CHANGE_IF_DIFFERENT);
        engine->SetValue("XU", "M", "T", CHANGE_IF_DIFFERENT);
        engine->SendSettings("TEST", dialog.Handle(), 1, "XU");
        ASSERT_TRUE(RunUntilDone("XU", 3000));
        ASSERT_EQ(engine->GetProtocol(), "T");
        dialog.got.clear();
    }
};

TEST_F(TestModeLinkTest, ADeviceLeftInTestModeIsPutBackToPolledMode) {
    StartDevice(Mode('T'), [](SimDevice& d, int64_t now) { d.SetValue("XU", "T", "4", now); });
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(boxes.Shown().at(0).text, "Unable to identify device communication mode.\nForce ASCII polling mode in use?");
    EXPECT_EQ(engine->GetProtocol(), "P");
    EXPECT_EQ(DeviceValue("XU", "M"), "P");
}

struct SelectionCase {
    const char* selection;
    const char* code;
    size_t fields;
};

class TestSelectionLinkTest : public TestModeLinkTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(TestSelectionLinkTest, TheReadingsReachTheListener) {
    const SelectionCase c = GetParam();
    Connect(Mode('P'));
    EnterTestMode(c.selection);
    ASSERT_TRUE(RunUntilDone(c.code, 65000));
    const std::vector<std::string> sent = FieldsOf(LastLine("0,"));
    ASSERT_EQ(sent.size(), c.fields);
    EXPECT_EQ(StoredValues(c.code), sent);
    ASSERT_TRUE(RunUntil([&] { return DoneCount(c.code) >= 2; }, 65000));  // the listener stays
    EXPECT_EQ(driver->disconnectedCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Selections, TestSelectionLinkTest,
                         ::testing::Values(SelectionCase{"1", "WT", 24}, SelectionCase{"4", "PT", 8},
                                           SelectionCase{"8", "RT", 8}, SelectionCase{"16", "AT", 6}),
                         [](const auto& info) { return std::string(info.param.code); });

TEST_F(TestModeLinkTest, VoltageReadingsAreNeitherStoredNorTold) {
    Connect(Mode('P'));
    EnterTestMode("32");
    ASSERT_TRUE(RunUntil([&] { return !LastLine("0,").empty(); }, 20000));
    plat::RunFor(100);
    EXPECT_TRUE(dialog.got.empty());
    for (const char* code : {"WT", "PT", "RT", "AT"})
        for (const std::string& value : StoredValues(code)) EXPECT_EQ(value, "") << code;
}

}  // namespace
