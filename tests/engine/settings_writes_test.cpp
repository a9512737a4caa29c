// The settings writes whose answers may still come: what a request assigns,
// how an answer agrees with it, and which answers are late.
#include <gtest/gtest.h>

#include "engine/SettingsWrites.h"

namespace {

// Items without "=" assign nothing, so the bare ",I" of a wind request does not appear. The code
// is skipped with its "?" or "?X", and a read gives an empty list.
TEST(SettingsWrites, ARequestAssignsItsIdValueItemsInEveryForm) {
    struct Case {
        const char* request;
        SettingItems assigned;
    };
    const Case cases[] = {
        {"?WU,A=5,I\r\n", {{"A", "5"}}},
        {"?WU,I=10,A=30\r\n", {{"I", "10"}, {"A", "30"}}},
        {"?wU,A=5xyz\r\n", {{"A", "5"}}},            // CRC form: the three CRC characters go
        {"?XWU,A=5,I!", {{"A", "5"}}},               // SDI-12 form
        {"?XF,w=1234,n=U3451234\r\n", {{"w", "1234"}, {"n", "U3451234"}}},
        {"?WU\r\n", {}},                             // a read
        {"?", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(AssignedItems(c.request), c.assigned) << c.request;
}

// Only ids found on both sides are compared: 1 means the shared ones match, -1 that one
// contradicts, and 0 that nothing is shared. A missing "R" therefore does not spoil a matching
// "A".
TEST(SettingsWrites, AnAnswerAgreesWithTheValuesItHolds) {
    const SettingItems assigned{{"A", "30"}, {"R", "1111000011110000"}};
    EXPECT_EQ(Agreement(assigned, AnswerItems("0WU,A=30,I=5")), 1);
    EXPECT_EQ(Agreement(assigned, AnswerItems("0WU,R=11110000&11110000")), 1) << "a selection's halves";
    EXPECT_EQ(Agreement(assigned, AnswerItems("0WU,A=15,I=5")), -1);
    EXPECT_EQ(Agreement(assigned, AnswerItems("0WU,I=5")), 0);
    EXPECT_EQ(Agreement({}, AnswerItems("0WU,A=15")), 0);
}

// Two writes of 5 leave two answers due. The one at 1500 settles the first and the one at 2100 the
// second, which is late because 10 is awaited by then. At 2200 none is due, so the same text
// counts as the answer to the current write.
TEST(SettingsWrites, OnlyAnAnswerOfAnEarlierWriteThatContradictsTheAwaitedOneIsLate) {
    CSettingsWrites writes;
    const char* first = "?WU,A=5,I\r\n";
    const char* second = "?WU,A=10,I\r\n";
    writes.Written("WU", first, 0);
    writes.Written("WU", first, 600);  // written again before its answer came
    EXPECT_TRUE(writes.TakeAnswer("WU", first, "0WU,A=5,I=5", 1500));
    writes.Written("WU", second, 1600);
    EXPECT_FALSE(writes.TakeAnswer("WU", second, "0WU,A=5,I=5", 2100)) << "the first's resend answered";
    EXPECT_TRUE(writes.TakeAnswer("WU", second, "0WU,A=5,I=5", 2200))
        << "each write is answered once: the device took 5 for the 10";
    EXPECT_TRUE(writes.TakeAnswer("TU", "?TU,I=5\r\n", "0TU,I=5", 2300)) << "another command";
    EXPECT_TRUE(writes.TakeAnswer("WU", "?WU\r\n", "0WU,A=5,I=5", 2400)) << "a read";
}

// One millisecond past the limit the old write no longer explains the 5, so the contradicting
// answer is accepted as current.
TEST(SettingsWrites, AWriteIsForgottenAfterItsTime) {
    CSettingsWrites writes;
    writes.Written("WU", "?WU,A=5,I\r\n", 0);
    EXPECT_TRUE(writes.TakeAnswer("WU", "?WU,A=10,I\r\n", "0WU,A=5,I=5", CSettingsWrites::kMemoryMs + 1));
}

}  // namespace
