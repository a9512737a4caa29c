// The view's reading of the engine: each getter of ViewEngineValues reads
// the source its rules expect (the supported test, the dictionary's miss
// texts, the units in id order).
#include "conf/view/view_engine.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Builds a small dictionary with a read-out command XU and a data command R1, so that the getters
// run against the real engine model and not a fake.
class ViewEngineTest : public EngineTest {
protected:
    void SetUp() override {
        KVComCommand* xu = AddCommand(Dictionary(), "XU", CMD_TYPE_READOUT, Ids({"M", "N"}));
        KVComProp* mode = xu->GetProps().FindByName("M");
        // P is added twice with different descriptions, to show what a repeated id does to the
        // unit list and to the description lookup.
        for (const auto& [id, desc] : {std::pair{"P", "ASCII, polled"}, {"A", "ASCII, automatic"}, {"P", "again"}}) {
            KVComUnit* unit = mode->GetUnits().AddNew();
            unit->SetID(id);
            unit->SetDesc(desc);
        }
        mode->SetValue("P", 0);
        xu->GetProps().FindByName("N")->SetValue("KVR520", 0);
        KVComCommand* r1 = AddCommand(Dictionary(), "R1", CMD_TYPE_DATA, {{"Sm", 5}});
        r1->GetProps().FindByName("Sm")->SetValue("1.4", 0);
        // The second value is where the unit character is kept: unitChar reads this M back.
        r1->GetProps().FindByName("Sm")->SetValue2("M");
    }
};

TEST_F(ViewEngineTest, GettersReadTheEngineModel) {
    engine.SetProtocol("A");
    engine.SetComposite(true);
    engine.SetPollingInterval(7);
    const ViewEngineValues v = ReadViewEngine(engine);
    EXPECT_FALSE(v.connected);
    EXPECT_TRUE(v.composite);
    EXPECT_EQ(v.protocol, "A");
    EXPECT_EQ(v.pollingInterval, 7);

    EXPECT_EQ(v.value("XU", "N"), "KVR520");
    EXPECT_EQ(v.value("XX", "N"), "");
    EXPECT_EQ(v.dictValue("XU", "Q"), "#");
    EXPECT_EQ(v.unitChar("R1", "Sm"), "M");
    EXPECT_EQ(v.unitChar("R1", "Sx"), "###");
    EXPECT_EQ(v.unitDesc("XU", "M"), "ASCII, polled");
    // The units come back in the order they were added, P, A, P, with the repeated one kept, while
    // unitDesc above takes the first match.
    const std::vector<UnitChoice> units = v.units("XU", "M");
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].desc, "ASCII, polled");
    EXPECT_EQ(units[2].desc, "again");
    EXPECT_TRUE(v.units("XU", "Q").empty());
    EXPECT_TRUE(v.supported("XU"));
    EXPECT_FALSE(v.supported("XX"));
}

TEST_F(ViewEngineTest, AnUnsupportedCommandReadsEmptyButKeepsItsDictionaryValue) {
    // The supported flag hides the value from value() but does not erase it, so dictValue() still
    // finds KVR520.
    Dictionary().FindByName("XU")->SetSupported(0);
    const ViewEngineValues v = ReadViewEngine(engine);
    EXPECT_EQ(v.value("XU", "N"), "");
    EXPECT_EQ(v.dictValue("XU", "N"), "KVR520");
    EXPECT_FALSE(v.supported("XU"));
}

}  // namespace
