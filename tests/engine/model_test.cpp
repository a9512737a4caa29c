// The command dictionary and the settings profile.
#include "engine/KVProfile.h"
#include "engine_fixture.h"

namespace {

TEST(DictionaryLists, IdsRunFromOneAndStartAgainAfterRemoveAll) {
    // The first id after construction is 1, and each AddNew takes the next one. The counter moves
    // with it, so after two additions both the last id and GetCounter are 2.
    CKVComList list;
    EXPECT_EQ(list.AddNew()->GetID(), 1);
    EXPECT_EQ(list.AddNew()->GetID(), 2);
    EXPECT_EQ(list.GetCounter(), 2);
    list.RemoveAll();
    EXPECT_EQ(list.GetCounter(), 0);
    EXPECT_EQ(list.FindByID(1), nullptr);
    // Numbering restarts with the emptied list: the next command gets 1 again and not 3. An id
    // kept from before RemoveAll can therefore name a different command afterwards.
    EXPECT_EQ(list.AddNew()->GetID(), 1);
}

// Adding a second command with an existing name neither fails nor replaces the first one. Both
// stay in the list, with the ids 1 and 2, and access by name reaches the one added last.
TEST(DictionaryLists, TheNewestOfTwoEqualNamesAnswers) {
    CKVComList list;
    AddCommand(list, "XU", 1, Ids({"A"}))->GetProps().FindByName("A")->SetValue("old", 0);
    AddCommand(list, "XU", 1, Ids({"A"}))->GetProps().FindByName("A")->SetValue("new", 0);
    EXPECT_EQ(list.FindByName("XU")->GetID(), 2);
    EXPECT_EQ(list.GetValue("XU", "A"), "new");
    list.SetValue("XU", "A", "set", 0);
    // The older XU can still be reached by its id, and its untouched "old" shows that the write by
    // name went to the newest command alone.
    EXPECT_EQ(list.FindByID(1)->GetProps().FindByName("A")->GetValue(), "old");
    EXPECT_EQ(list.FindByName("xu"), nullptr);  // names compare exactly
}

// Each row puts a property into a starting value and state, calls SetValue once and checks both
// results. In the first row "5" with state 0 gets "6" in mode 1: the value differs, so "6" is
// stored and the state becomes 1, a change still to be sent.
TEST(DictionaryLists, ChangeModes) {
    struct Case {
        const char* stored;
        int storedState;
        const char* value;
        int mode;
        const char* expectValue;
        int expectState;
    } cases[] = {
        {"5", 0, "6", 1, "6", 1},  // differs: stored and marked
        {"5", 1, "5", 1, "5", 1},  // equal: a pending change stays pending
        {"5", 0, "5", 1, "5", 0},  // equal: nothing changes
        {"5", 0, "5", 2, "5", 1},  // mode 2 marks even an equal value
        {"5", 1, "7", 0, "7", 0},  // mode 0: the device's value, nothing to send
        {"5", 0, "7", 5, "7", 5},  // any other mode becomes the change state
    };
    for (const Case& c : cases) {
        KVComProp prop;
        // Mode 0 stores the starting value with nothing pending. The state has to be set after it,
        // because SetValue in mode 0 would put a starting state of 1 back to 0.
        prop.SetValue(c.stored, 0);
        prop.SetState(c.storedState);
        prop.SetValue(c.value, c.mode);
        EXPECT_EQ(prop.GetValue(), c.expectValue) << c.value << " mode " << c.mode;
        EXPECT_EQ(prop.GetState(), c.expectState) << c.value << " mode " << c.mode;
    }
}

TEST(DictionaryLists, AvailabilityThreeKeepsTheValueOthersEmptyIt) {
    KVComProp prop;
    // Mode 1 on a new property: "12.5" differs from the empty value, so the state becomes 1. This
    // gives both calls of SetAvailability below a value and a pending change to keep or to drop.
    prop.SetValue("12.5", 1);
    prop.SetAvailability(3);
    EXPECT_EQ(prop.GetValue(), "12.5");
    EXPECT_EQ(prop.GetState(), 1);
    prop.SetAvailability(0);
    EXPECT_EQ(prop.GetValue(), "");
    EXPECT_EQ(prop.GetState(), 0);
    EXPECT_EQ(prop.GetAvailability(), 0);
}

TEST(DictionaryLists, MissValuesAndValueWithoutLastCharacter) {
    CKVComList list;
    KVComCommand* xu = AddCommand(list, "XU", 1, Ids({"B", "C"}));
    xu->GetProps().FindByName("B")->SetValue("1200", 0);
    xu->GetProps().FindByName("C")->SetValue("1", 0);
    xu->GetProps().FindByName("B")->SetValue2("D");
    // One character is cut from the end: "1200" gives "120", and "1" gives an empty text. A
    // property that does not exist gives an empty text too, so the answer alone does not tell the
    // two apart.
    EXPECT_EQ(list.GetValueNoLast("XU", "B"), "120");
    EXPECT_EQ(list.GetValueNoLast("XU", "C"), "");
    EXPECT_EQ(list.GetValueNoLast("XU", "Z"), "");
    // A miss has its own mark in each getter: "#" from GetValue, whether the property or the whole
    // command is absent, and "###" from GetValue2.
    EXPECT_EQ(list.GetValue("XU", "Z"), "#");
    EXPECT_EQ(list.GetValue("WU", "A"), "#");
    EXPECT_EQ(list.GetValue2("XU", "B"), "D");
    EXPECT_EQ(list.GetValue2("XU", "Z"), "###");
    // For positions the miss is 0, while -1 is what the existing B holds. A test for a negative
    // number would take B for missing.
    EXPECT_EQ(list.GetPropPos("XU", "Z"), 0);
    EXPECT_EQ(list.GetPropPos("XU", "B"), -1);
}

TEST(DictionaryLists, AllInStateHoldsForACommandWithoutProperties) {
    CKVComList list;
    EXPECT_TRUE(AddCommand(list, "R0", 2)->GetProps().AllInState(0));
    KVComCommand* xu = AddCommand(list, "XU", 1, Ids({"A", "B"}));
    EXPECT_TRUE(xu->GetProps().AllInState(0));
    // One pending property out of two is enough to make AllInState(0) false. A command without
    // properties has none that could be in another state, so it passes.
    xu->GetProps().FindByName("B")->SetValue("x", 1);
    EXPECT_FALSE(xu->GetProps().AllInState(0));
}

TEST(DictionaryLists, SettingAMissingCommandOrPropertyShowsABoxAndChangesNothing) {
    plat::MessageBoxScript boxes;
    CKVComList list;
    AddCommand(list, "XU", 1, Ids({"A"}));
    list.SetValue("QQ", "A", "1", 1);
    // This call finds XU and fails only at the property, where the call before it fails at the
    // command. That is why the two box texts differ, and they are expected in the order of the
    // calls.
    list.SetValue("XU", "Z", "1", 1);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Try to set unsupported command (QQ)");
    EXPECT_EQ(boxes.Shown()[1].text, "Try to set unsupported property (Z) for command (XU).");
    EXPECT_EQ(boxes.Shown()[0].type, plat::MB_OK);
    // Both failed writes used mode 1, which marks a change on success. XU is still wholly in state
    // 0, so a failed write leaves nothing to send.
    EXPECT_TRUE(list.FindByName("XU")->GetProps().AllInState(0));
}

// Fills the engine's dictionary with two commands and gives XU traits that a copy must not take
// over: a pending value, a unit, a type and a cleared support flag. The tests then copy it into
// the profile and compare.
class ProfileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        KVComCommand* xu = AddCommand(Dictionary(), "XU", 1, {{"A", -1}, {"M", -1}});
        AddCommand(Dictionary(), "R1", 2, {{"Dn", 1}});
        xu->GetProps().FindByName("A")->SetValue("0", 1);  // pending in the engine
        xu->GetProps().FindByName("A")->GetUnits().AddNew()->SetID("0");
        xu->GetProps().FindByName("A")->SetType(1);
        xu->SetSupported(0);
    }
    CKVProfile profile;
};

TEST_F(ProfileTest, AFreshProfileAnswersHashForEverything) {
    EXPECT_EQ(profile.GetValue("XU", "A"), "#");
    EXPECT_EQ(profile.GetProfileName(), "");
}

TEST_F(ProfileTest, CopyTakesNamesPositionsAndValuesWithNothingPending) {
    EXPECT_EQ(profile.CopyDictionary(engine), 1);
    CKVComList& copy = profile.GetDictionary();
    ASSERT_EQ(copy.GetCounter(), 2);
    EXPECT_EQ(copy.FindByID(1)->GetName(), "XU");
    EXPECT_EQ(copy.FindByID(2)->GetName(), "R1");
    EXPECT_EQ(copy.FindByID(2)->GetType(), 2);
    EXPECT_EQ(copy.FindByID(1)->IsSupported(), 1);
    const KVComProp* a = copy.FindProp("XU", "A");
    EXPECT_EQ(a->GetValue(), "0");
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_EQ(a->GetUnits().GetCount(), 0);
    EXPECT_EQ(a->GetType(), 0);
    EXPECT_EQ(copy.FindProp("R1", "Dn")->GetPos(), 1);
    // M exists in the engine without a value and is copied as an empty text, while "#" is kept for
    // a property that the profile does not have.
    EXPECT_EQ(profile.GetValue("XU", "M"), "");  // an empty engine value
    EXPECT_EQ(profile.GetValue("XU", "Q"), "#");
}

TEST_F(ProfileTest, CopyingAtEveryConnectionKeepsOneCopyWithTheEnginesIds) {
    profile.CopyDictionary(engine);
    profile.SetValue("XU", "M", "P", 0);
    engine.SetValue("XU", "M", "A", 0);
    profile.CopyDictionary(engine);
    // Two copies of two commands leave two, not four, so the second copy replaces the first. The
    // value "P", set in the profile in between, gives way to the engine's "A".
    EXPECT_EQ(profile.GetDictionary().GetCounter(), 2);
    EXPECT_EQ(profile.GetDictionary().FindByName("R1")->GetID(), Dictionary().FindByName("R1")->GetID());
    EXPECT_EQ(profile.GetValue("XU", "M"), "A");
}

TEST_F(ProfileTest, AnEmptyEngineGivesAnEmptyProfile) {
    KVAppSettingsStub otherApp;
    KVComFile empty(otherApp);
    // The profile is filled first, so that the copy from the empty engine has something to remove.
    // That copy still returns 1: an empty dictionary is not a failure.
    profile.CopyDictionary(engine);
    EXPECT_EQ(profile.CopyDictionary(empty), 1);
    EXPECT_EQ(profile.GetDictionary().GetCounter(), 0);
}

}  // namespace
