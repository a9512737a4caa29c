// Against the simulator in the SDI-12 modes: a measurement with its wait,
// service request and data in several parts, the composite measurement,
// the continuous measurement and a settings change.
#include "data_link_fixture.h"

namespace {

// The values of SDI-12 data answers (address, signed values, CRC when crc),
// in order, as the engine stores them (without "+").
std::vector<std::string> SdiValues(const std::vector<std::string>& answers, bool crc) {
    std::vector<std::string> values;
    for (std::string answer : answers) {
        if (crc) answer.resize(answer.size() - 3);
        answer.erase(0, 1);
        while (!answer.empty()) {
            const size_t next = answer.find_first_of("+-", 1);
            std::string value = answer.substr(0, next);
            if (value[0] == '+') value.erase(0, 1);
            values.push_back(value);
            answer.erase(0, next == std::string::npos ? answer.size() : next);
        }
    }
    return values;
}

class SdiLinkTest : public DataLinkTest {
protected:
    // The lines that the engine received after the line equal to after.
    std::vector<std::string> LinesAfter(const std::string& after) const {
        std::vector<std::string> lines;
        bool seen = false;
        for (const std::string& line : driver->lines) {
            if (seen) lines.push_back(line);
            seen = seen || line == after;
        }
        return lines;
    }
};

TEST_F(SdiLinkTest, AMeasurementWithItsWaitServiceRequestAndDataInParts) {
    Connect(Mode('S'), [](SimDevice& d, int64_t) { d.SetSdiValuesPerAnswer(2); });
    const std::string wait = DeviceValue("WU", "A");  // the wind measurement takes the averaging time
    const int64_t start = plat::NowMs();
    Queue("MC1", OMK_POLL_ALT, 60);
    ASSERT_TRUE(RunUntilDone("MC1", 10000));
    const int64_t took = plat::NowMs() - start;

    const std::string answer = "00036";
    EXPECT_EQ(wait, "3");
    EXPECT_EQ(LinesAfter(answer).size(), 4u);  // the service request and three data answers
    EXPECT_EQ(LinesAfter(answer).front(), "0");
    EXPECT_GE(took, 3000);
    EXPECT_EQ(engine->GetMeasureWait(), 3);
    EXPECT_EQ(engine->GetMeasureWaitOf(1), 3);
    EXPECT_EQ(view->announced, (std::vector<std::pair<int, int>>{{1, 3}}));
    const std::vector<std::string> received = Received();
    for (const char* request : {"?MC1", "?D0", "?D1", "?D2"}) EXPECT_EQ(CountOf(received, request), 1) << request;
    EXPECT_EQ(CountOf(received, "?D3"), 0);

    std::vector<std::string> data = LinesAfter(answer);
    data.erase(data.begin());
    const std::vector<std::string> sent = SdiValues(data, true);
    ASSERT_EQ(sent.size(), 6u);
    std::vector<std::string> stored = StoredValues("MC1");  // Dn, Dm, Dx, Sn, Sm, Sx, Ao (not selected)
    stored.resize(6);
    EXPECT_EQ(stored, sent);
    EXPECT_EQ(engine->GetSDIMode(), SDI_IDLE);
    EXPECT_EQ(engine->GetMeasureNumber(), 0);
    EXPECT_EQ(engine->GetDataRequestIndex(), 0);
    EXPECT_EQ(driver->disconnectedCount, 0);
}

TEST_F(SdiLinkTest, AMeasurementWithoutWaitIsFetchedAtOnce) {
    Connect(Mode('S'));
    Queue("MC3", OMK_POLL_ALT, 60);
    ASSERT_TRUE(RunUntilDone("MC3", 3000));
    const std::vector<std::string> received = Received();
    EXPECT_EQ(CountOf(received, "?MC3"), 1);
    EXPECT_EQ(CountOf(received, "?D0"), 1);
    EXPECT_EQ(view->announced, (std::vector<std::pair<int, int>>{{3, 0}}));
    EXPECT_NE(Value("MC3", "Rc"), "");
}

TEST_F(SdiLinkTest, TheCompositeMeasurementIsSpreadIntoTheFourMeasurements) {
    app.composite = 1;
    Connect(Mode('S'));
    Queue("MC1", OMK_POLL_ALT, 60);
    ASSERT_TRUE(RunUntilDone("MC1", 10000));
    EXPECT_EQ(CountOf(Received(), "?M"), 1);
    // The composite selections: Dm and Sm of the wind, Pa, Ta and Ua, Rc and Ri; none of the analog inputs.
    std::vector<std::string> data;
    for (const std::string& line : driver->lines)
        if (line.size() > 1 && (line[1] == '+' || line[1] == '-')) data.push_back(line);
    const std::vector<std::string> sent = SdiValues(data, false);
    ASSERT_EQ(sent.size(), 7u);
    const std::vector<std::pair<const char*, const char*>> order = {
        {"MC1", "Dm"}, {"MC1", "Sm"}, {"MC2", "Pa"}, {"MC2", "Ta"}, {"MC2", "Ua"}, {"MC3", "Rc"}, {"MC3", "Ri"}};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(Value(order[i].first, order[i].second), sent[i]) << order[i].second;
    for (const auto& [code, id] : std::vector<std::pair<const char*, const char*>>{
             {"MC1", "Dn"}, {"MC1", "Sx"}, {"MC2", "Tp"}, {"MC3", "Hc"}, {"MC4", "Tr"}, {"MC4", "Ra"}})
        EXPECT_EQ(Value(code, id), "Missing") << code << " " << id;
}

TEST_F(SdiLinkTest, AContinuousMeasurementTakesOneAnswer) {
    Connect(Mode('R'));
    Queue("MC2", OMK_POLL_ALT, 60);
    ASSERT_TRUE(RunUntilDone("MC2", 3000));
    EXPECT_EQ(Received().back(), "?R2");
    const std::vector<std::string> sent = SdiValues({LastLine("0+")}, false);
    ASSERT_EQ(sent.size(), 3u);  // Pa, Ta and Ua
    EXPECT_EQ(Value("MC2", "Pa"), sent[0]);
    EXPECT_EQ(Value("MC2", "Ta"), sent[1]);
    EXPECT_EQ(Value("MC2", "Ua"), sent[2]);
    EXPECT_TRUE(view->announced.empty());
}

TEST_F(SdiLinkTest, ASettingsChangeRunsResetAcknowledgementAndAnswer) {
    Connect(Mode('S'));
    engine->SetValue("WU", "I", "7", CHANGE_IF_DIFFERENT);
    engine->SendSettings("TEST", dialog.Handle(), 1, "WU");
    ASSERT_TRUE(RunUntilDone("WU", 5000));
    const std::vector<std::string> received = Received();
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(received.end() - 3, received.end()),
              (std::vector<std::string>{"?XZM", "?XWU,I=7,A", "?XWU"}));
    EXPECT_EQ(DeviceValue("WU", "I"), "7");
    EXPECT_EQ(Value("WU", "I"), "7");
    EXPECT_EQ(engine->GetDictionary().FindProp("WU", "I")->GetState(), 0);
    EXPECT_EQ(engine->GetSDIMode(), SDI_IDLE);
}

// A read is answered at once, without an acknowledgement: it goes out once
// after its reset, is taken, and the next request comes only after it, so
// no answer to an earlier read lands after a later write.
TEST_F(SdiLinkTest, AReadGoesOutOnceAndItsAnswerIsTaken) {
    Connect(Mode('S'));
    const size_t before = Received().size();
    engine->SendSettings("TEST", dialog.Handle(), 1, "WU");  // nothing changed: reads
    engine->SendSettings("TEST", dialog.Handle(), 1, "TU");
    ASSERT_TRUE(RunUntil([&] { return DoneCount("WU") > 0 && DoneCount("TU") > 0; }, 10000));
    engine->SetValue("WU", "A", "30", CHANGE_IF_DIFFERENT);
    engine->SendSettings("TEST", dialog.Handle(), 1, "WU");
    ASSERT_TRUE(RunUntil([&] { return DoneCount("WU") > 1; }, 10000));
    plat::RunFor(3000);
    std::vector<std::string> requests = Received();
    requests.erase(requests.begin(), requests.begin() + static_cast<long>(before));
    std::erase(requests, "?");  // the keep-alive
    EXPECT_EQ(requests, (std::vector<std::string>{"?XZM", "?XWU", "?XZM", "?XTU", "?XZM", "?XWU,A=30,I", "?XWU"}));
    EXPECT_EQ(Value("WU", "A"), "30");
    EXPECT_EQ(DeviceValue("WU", "A"), "30");
    EXPECT_EQ(driver->disconnectedCount, 0);
}

// A wrong data CRC ends the measurement: the waiting window is told done
// with no command (wParam 0), never a failure, and takes no values.
TEST_F(SdiLinkTest, AWrongCrcReleasesTheRequestAsDoneWithNoCommand) {
    Connect(Mode('S'));
    Queue("MC3", OMK_POLL_ALT, 60);
    Script([](SimDevice& d, int64_t) { d.CorruptNextCheck(); });
    ASSERT_TRUE(RunUntil([&] { return !dialog.got.empty(); }, 3000));
    EXPECT_EQ(dialog.got.front(), Done(0));
    EXPECT_TRUE(Contains(ComLog(), "CRC check sum error."));
    EXPECT_EQ(Value("MC3", "Rc"), "");
    // The periodic measurement runs again at its interval and is taken.
    ASSERT_TRUE(RunUntilDone("MC3", 65000));
    EXPECT_NE(Value("MC3", "Rc"), "");
    EXPECT_EQ(driver->disconnectedCount, 0);
}

}  // namespace
