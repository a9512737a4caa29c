// The outstanding-command queue.
#include "engine_fixture.h"

namespace {

// The queue under test and two windows that record what they are told. googletest builds a new
// fixture for each test, so the queue starts empty and the ids start at 1.
class QueueTest : public EngineTest {
protected:
    // Without a window the record goes to a. The returned pointer stays usable after FreeMessage,
    // because a freed record keeps its place in the list; the tests rely on this to look at
    // released records.
    COutMessage* Add(const std::string& key, int kind = OMK_SEND_ONCE, const std::string& owner = "VIEW",
                     int notifyId = 1, RecorderWnd* window = nullptr) {
        return queue.AddMessage(owner, window ? window->Handle() : a.Handle(), notifyId, kind, 0, key);
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (int i = 0; i < queue.GetCount(); ++i) ids.push_back(queue.GetAt(i)->GetId());
        return ids;
    }
    COutMessageList queue;
    RecorderWnd a, b;
};

TEST_F(QueueTest, FreeRecordsAreReusedInPlaceWithNewIds) {
    COutMessage* first = Add("XU");
    EXPECT_EQ(first->GetId(), 1);
    EXPECT_EQ(queue.GetAt(0), first);
    EXPECT_EQ(first->GetState(), OMS_WAITING);
    COutMessage* second = Add("WU");
    Add("TU");
    // Text and flag are both set to tell freeing from reuse: the text goes at once, the flag only
    // when the record is taken again.
    second->SetText("?WU\r\n");
    second->SetSentOnce(1);
    queue.FreeMessage(second);
    EXPECT_EQ(second->GetText(), "");
    EXPECT_EQ(second->IsSentOnce(), 1);  // freeing keeps the flag ...
    EXPECT_EQ(Add("RU"), second);
    // Ids 1, 2 and 3 were given. "RU" takes the place of the freed record 2 but gets the next
    // number, 4, so list order is not id order.
    EXPECT_EQ(Ids(), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(second->IsSentOnce(), 0);  // ... reuse clears it
    EXPECT_EQ(second->GetKey(), "RU");
    queue.FreeMessage(nullptr);
}

TEST_F(QueueTest, AnAnswerReleasesEveryRecordThatWaitsForItsKey) {
    COutMessage* one = Add("XU", OMK_SEND_ONCE, "VIEW", 1, &a);
    COutMessage* two = Add("XU", OMK_SEND_ONCE, "DEVSET", 2, &b);
    // Same key and window as the first record, but not sent. The single entry in a.got shows that
    // no notice went out for it.
    COutMessage* waiting = Add("XU");
    one->SetState(OMS_SENT);
    two->SetState(OMS_SENT);
    EXPECT_EQ(queue.DispatchReply(5, "XU", 1), 2);
    EXPECT_EQ(a.got, std::vector<RecorderWnd::Entry>{Done(5)});
    EXPECT_EQ(b.got, std::vector<RecorderWnd::Entry>{Done(5)});
    EXPECT_EQ(one->GetId(), 0);
    EXPECT_EQ(two->GetId(), 0);
    EXPECT_EQ(waiting->GetState(), OMS_WAITING);  // not sent: not an answer to it
    EXPECT_EQ(queue.DispatchReply(5, "XU", 1), 0);
}

TEST_F(QueueTest, AfterAnAnswerPeriodicKindsAreReArmedAndRegistrationsStay) {
    struct Case {
        int kind;
        int stateAfter;
        bool freed;
    } cases[] = {
        {OMK_SEND_ONCE, OMS_FREE, true},     {OMK_POLL, OMS_WAITING, false},      {OMK_OWNER, OMS_SENT, false},
        {OMK_POLL_AUTO, OMS_WAITING, false}, {OMK_SEND_ONCE_SDI, OMS_FREE, true}, {OMK_POLL_ALT, OMS_WAITING, false},
        {OMK_LISTEN, OMS_FREE, true},        {OMK_NOTIFY, OMS_FREE, true},
    };
    for (const Case& c : cases) {
        COutMessage* m = Add("R1", c.kind);
        m->SetState(OMS_SENT);
        // Retry(0) raises the resend count to 1 and puts the record back to waiting, hence the
        // second SetState. Without it a count of 0 after the answer would prove nothing.
        m->Retry(0);
        m->SetState(OMS_SENT);
        m->AfterDispatch();
        EXPECT_EQ(m->GetState(), c.stateAfter) << "kind " << c.kind;
        EXPECT_EQ(m->GetId() == 0, c.freed) << "kind " << c.kind;
        if (!c.freed) {
            // An answered poll has its resends again; a registration is left as it is.
            EXPECT_EQ(m->GetResendCount(), c.kind == OMK_OWNER ? 1 : 0) << "kind " << c.kind;
        }
        // For the kinds already freed this is a second freeing, which must do no harm.
        queue.FreeMessage(m);
    }
}

TEST_F(QueueTest, FindPendingAndDispatchTakeAutomaticAnswersInAnyState) {
    COutMessage* once = Add("R1", OMK_SEND_ONCE);
    // A one-time command is pending only once it is sent; OMK_POLL_AUTO matches while it still
    // waits.
    EXPECT_EQ(queue.FindPending("R1"), nullptr);
    COutMessage* automatic = Add("R1", OMK_POLL_AUTO);
    EXPECT_EQ(queue.FindPending("R1"), automatic);
    once->SetState(OMS_SENT);
    EXPECT_EQ(queue.FindPending("R1"), once);  // the older record first
    COutMessage* listener = Add("TR", OMK_LISTEN);
    EXPECT_EQ(queue.FindPending("TR"), listener);
    COutMessage* notice = Add("XDRP", OMK_NOTIFY, "VIEW", 7, &b);
    EXPECT_EQ(queue.DispatchReply(3, "XDRP", 1), 1);
    EXPECT_EQ(b.got, std::vector<RecorderWnd::Entry>{Done(3)});
    EXPECT_EQ(notice->GetId(), 0);
    // The third argument 0 turns the notices into Failed. The sent record and the waiting
    // automatic one are both told.
    EXPECT_EQ(queue.DispatchReply(4, "R1", 0), 2);
    EXPECT_EQ(a.got, (std::vector<RecorderWnd::Entry>{Failed(4), Failed(4)}));
    EXPECT_EQ(automatic->GetState(), OMS_WAITING);
    EXPECT_EQ(queue.FindPending("r1"), nullptr);  // keys compare exactly
}

// An owner is the pair of name and number: DEVSET 3 and SENSET 1 are free although DEVSET 1 is in
// use.
TEST_F(QueueTest, AnOwnerIsBusyWhileAnyOfItsRecordsExists) {
    COutMessage* registration = Add("DO", OMK_OWNER, "DEVSET", 1);
    Add("XU", OMK_SEND_ONCE, "DEVSET", 2);
    EXPECT_EQ(queue.IsOwnerFree("DEVSET", 1), 0);
    EXPECT_EQ(queue.IsOwnerFree("DEVSET", 2), 0);
    EXPECT_EQ(queue.IsOwnerFree("DEVSET", 3), 1);
    EXPECT_EQ(queue.IsOwnerFree("SENSET", 1), 1);
    queue.FreeMessage(registration);
    EXPECT_EQ(queue.IsOwnerFree("DEVSET", 1), 1);
    EXPECT_EQ(queue.IsOwnerFree("", 0), 1);  // free records belong to nobody
    // A free record has id 0 and one is in the list here; the lookup must not hand it out.
    EXPECT_EQ(queue.FindById(0), nullptr);
    EXPECT_EQ(queue.FindById(2)->GetKey(), "XU");
}

TEST_F(QueueTest, RetryCountsAResendExceptForAnUnforcedAddressQuery) {
    COutMessage* query = Add("?");
    query->SetState(OMS_SENT);
    query->Retry(0);
    EXPECT_EQ(query->GetState(), OMS_WAITING);
    EXPECT_EQ(query->GetResendCount(), 0);
    query->Retry(1);
    EXPECT_EQ(query->GetResendCount(), 1);
    COutMessage* xu = Add("XU");
    xu->Retry(0);
    EXPECT_EQ(xu->GetResendCount(), 1);
}

TEST_F(QueueTest, ElapsedSecondsLeaveWholeDaysOut) {
    COutMessage* m = Add("R1", OMK_POLL);
    // 25 hours and 5 seconds are 90005 s; less one day of 86400 s leaves 3605.
    plat::AdvanceVirtualClock((25 * 3600 + 5) * 1000LL);
    EXPECT_EQ(m->GetElapsedSeconds(), 3605);
    m->Restamp();
    plat::AdvanceVirtualClock(1999);
    EXPECT_EQ(m->GetElapsedSeconds(), 1);
    m->SetText("?R1\r\n");
    EXPECT_EQ(m->GetTextTail(), "R1\r\n");
}

TEST_F(QueueTest, ANoticeToADestroyedWindowIsDroppedAndTheRecordReleased) {
    COutMessage* m;
    {
        RecorderWnd gone;
        m = Add("XU", OMK_SEND_ONCE, "DEVSET", 2, &gone);
    }
    m->SetState(OMS_SENT);
    // The result counts the records settled, not the windows reached, so it is 1 although the
    // window is gone.
    EXPECT_EQ(queue.DispatchReply(1, "XU", 1), 1);
    EXPECT_EQ(m->GetId(), 0);
}

// Every record that the answer releases is settled before the first window
// is told: a handler that shows a box leaves no record waiting for an
// answer that came (the tick would write it again), and what it queues into
// a released record stays.
TEST_F(QueueTest, TheRecordsAreReleasedBeforeTheirWindowsAreTold) {
    COutMessage* first = Add("XU", OMK_SEND_ONCE, "DEVSET", 2, &a);
    COutMessage* second = Add("XU", OMK_SEND_ONCE, "VIEW", 1, &b);
    COutMessage* poll = Add("XU", OMK_POLL_AUTO, "VIEW", 1, &b);
    first->SetState(OMS_SENT);
    second->SetState(OMS_SENT);
    poll->SetState(OMS_SENT);
    std::vector<int> idsWhenTold;
    COutMessage* queued = nullptr;
    // Runs inside DispatchReply when a is told, before b is. The third value is the poll's state,
    // not an id, because a poll keeps its record.
    a.onMessage = [&](plat::UINT, plat::WPARAM) {
        idsWhenTold = {first->GetId(), second->GetId(), poll->GetState()};
        queued = Add("SU", OMK_SEND_ONCE, "DEVSET", 2, &a);  // reuses the first record
    };
    EXPECT_EQ(queue.DispatchReply(9, "XU", 1), 3);
    EXPECT_EQ(idsWhenTold, (std::vector<int>{0, 0, OMS_WAITING}));
    ASSERT_EQ(queued, first);
    EXPECT_EQ(queued->GetKey(), "SU");
    EXPECT_EQ(queued->GetState(), OMS_WAITING);
    // b is told twice although its one-time record was already free when a's handler ran, so whom
    // to tell must be settled before the records are released.
    EXPECT_EQ(b.got, (std::vector<RecorderWnd::Entry>{Done(9), Done(9)}));
}

TEST_F(QueueTest, RemoveAllStartsTheIdsAgain) {
    Add("XU");
    Add("WU");
    queue.RemoveAllMessages();
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(Add("TU")->GetId(), 1);
}

}  // namespace
