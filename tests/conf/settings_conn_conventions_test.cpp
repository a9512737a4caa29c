// The conventions that every settings dialog shares: owner registration,
// completion wait, link events, help popups and fonts, on a small dialog of
// its own over the engine connected to the simulator.
#include <gtest/gtest.h>

#include <vector>

#include "conf/settings/DlgConventions.h"
#include "engine/KVMessages.h"
#include "tests/conf/settings_conn_fixture.h"

using namespace plat;

namespace {

constexpr int kTemplate = 156;  // four labelled lists, OK, Cancel, Defaults
// Pairs of control id and topic, closed by a pair of zeros that ends the search. The address of
// this table is also what the help call passes on, so it has to stay valid while a dialog uses it.
const DWORD kProbeHelp[] = {
    1787, HelpTopicId(kTemplate, 1475),  // the label takes its field's topic
    1475, HelpTopicId(kTemplate, 1475),
    1,    kHelpTopicOk,
    2,    kHelpTopicCancel,
    0,    0,
};

// Makes the base class's protected steps observable: it counts the link losses and notes each
// finished wait, and the end of a wait closes the dialog with IDOK. A result of IDOK therefore
// shows that a wait came to its end, unless the test clicked OK itself.
class CConventionsProbe : public CKVSettingsDlg {
public:
    explicit CConventionsProbe(const DWORD* help = kProbeHelp) : CKVSettingsDlg(kTemplate, nullptr, "PROBE", 1, help) {}
    using CKVSettingsDlg::StartOwnerWait;
    std::vector<int> freed;
    int disconnected = 0;

protected:
    BOOL OnInitDialog() override {
        // The base class goes first, so that its own set-up is done before the fonts are given out
        // and the owner is registered.
        CKVSettingsDlg::OnInitDialog();
        SetCaptionFont({1787});
        SetValueFont({1788});
        RegisterOwner();
        return TRUE;
    }
    void OnOwnerFree(int notifyId) override {
        freed.push_back(notifyId);
        // Ending here also means that a second notification would show up as an extra entry in
        // freed.
        EndDialog(IDOK);
    }
    void OnDisconnected() override {
        ++disconnected;
        // Without a link no answer will come, so the polling timer is stopped; the test checks
        // that it is 0 afterwards.
        StopOwnerWait();
    }
};

class SettingsConventions : public SettingsDialogTest {};

// Finds the owner's registration by its kind, since requests of the same owner stand in the same
// queue. Null if there is none. The record belongs to the queue, so the pointer should be used at
// once and not kept.
const COutMessage* RegistrationOf(KVComFile& engine, const std::string& owner) {
    COutMessageList& queue = engine.GetQueue();
    for (int i = 0; i < queue.GetCount(); ++i) {
        const COutMessage* m = queue.GetAt(i);
        if (m->GetId() != 0 && m->GetOwner() == owner && m->GetKind() == OMK_OWNER) return m;
    }
    return nullptr;
}

TEST(SettingsHelpTopics, TopicIdsAndTableLookUp) {
    // The topic joins both numbers: the template in the upper half with the top bit set, the
    // control in the lower. 147 is 0x93 and 1497 is 0x5D9, which gives 0x809305D9.
    EXPECT_EQ(HelpTopicId(147, 1497), 0x809305D9u);
    EXPECT_EQ(HelpTopicId(144, 1494), 0x809005D6u);
    struct Case {
        int control;
        DWORD topic;
    };
    // The label 1787 yields the topic of its field 1475. An id that is not in the table gives 0,
    // and so does 0 itself, which is only the end mark.
    for (const Case& c : {Case{1787, 0x809C05C3u}, Case{1475, 0x809C05C3u}, Case{1, kHelpTopicOk},
                          Case{2, kHelpTopicCancel}, Case{1479, 0}, Case{0, 0}})
        EXPECT_EQ(FindHelpTopic(kProbeHelp, c.control), c.topic) << c.control;
    EXPECT_EQ(FindHelpTopic(nullptr, 1), 0u);
}

TEST_F(SettingsConventions, RegisteredWhileOpenWithFontsAndCancelledWhenItEnds) {
    StartLink();
    CConventionsProbe dlg;
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(dlg, [&] {
        const COutMessage* reg = RegistrationOf(*engine, "PROBE");
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->GetWindow(), dlg.GetSafeHwnd());
        EXPECT_EQ(reg->GetNotifyId(), 1);
        EXPECT_EQ(reg->GetKey(), "DO");
        // An interval of 0 keeps the registration from being a periodic request like the view's in
        // the next test.
        EXPECT_EQ(reg->GetInterval(), 0);
        EXPECT_EQ(dlg.GetDlgItem(1787)->GetFont(), app.GetCaptionFont());
        EXPECT_EQ(dlg.GetDlgItem(1788)->GetFont(), app.GetValueFont());
        RunFor(3000);  // answers and ticks never free the registration
        EXPECT_NE(RegistrationOf(*engine, "PROBE"), nullptr);
    });
    // The body does not close the dialog. Called without the final true, RunModal still returns,
    // with IDCANCEL.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(RecordsOf("PROBE"), 0);
}

TEST_F(SettingsConventions, WaitEndsWhenItsOwnRequestIsAnsweredNotHeldUpByTheViewOrTheRegistration) {
    StartLink();
    // A periodic request of the view stays queued for ever.
    engine->QueueCommand("VIEW", driver->Handle(), 1, OMK_POLL, 2, "TU");
    CConventionsProbe dlg;
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            // The delay of 700 ms is longer than the 400 ms between two polls, so the first tick
            // is sure to come before the answer.
            sim->Script([](SimDevice& d, int64_t) { d.DelayNextAnswer(700); });
            engine->SetValue("TU", "I", "17", CHANGE_IF_DIFFERENT);
            engine->SendSettings("PROBE", dlg.GetSafeHwnd(), 2, "TU");
            // Waits for notify id 2, the id of the request just sent; the registration has id 1
            // and would otherwise keep the wait from ending.
            dlg.StartOwnerWait(2, 400);
            EXPECT_EQ(dlg.GetOwnerPollTimer(), IDT_OWNER_POLL);
            EXPECT_EQ(RecordsOf("PROBE"), 2) << "registration and request";
            // 450 ms lie after the tick at 400 and before the answer at 700.
            RunFor(450);  // the first tick finds the request outstanding and waits on
            EXPECT_TRUE(dlg.freed.empty());
            EXPECT_TRUE(RunUntil([&] { return !dlg.freed.empty(); }, 10000));
        },
        true);
    EXPECT_EQ(result, IDOK);
    // Exactly one entry: the notification comes once and carries the id that was waited for.
    EXPECT_EQ(dlg.freed, std::vector<int>{2});
    EXPECT_EQ(DeviceValue("TU", "I"), "17");
    EXPECT_EQ(RecordsOf("PROBE"), 0);
}

TEST_F(SettingsConventions, LinkLossStopsTheWaitAndLinkUpClosesOnlyWhileCancelIsEnabled) {
    StartLink();
    CConventionsProbe dlg;
    dlg.SetEngine(engine.get());
    const INT_PTR result = test::RunModal(
        dlg,
        [&] {
            // Silent before the request goes out, so that the wait can end only through the loss
            // of the link.
            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
            engine->SetValue("TU", "I", "23", CHANGE_IF_DIFFERENT);
            engine->SendSettings("PROBE", dlg.GetSafeHwnd(), 2, "TU");
            dlg.StartOwnerWait(2, 400);
            ASSERT_TRUE(RunUntil([&] { return dlg.disconnected > 0; }, 30000));
            EXPECT_EQ(dlg.GetOwnerPollTimer(), 0u);
            // A request that failed with the link must not be reported as answered.
            EXPECT_TRUE(dlg.freed.empty());
            EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd()));

            // Link up while Cancel is disabled: the WM_CLOSE it sends is ignored.
            dlg.GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
            // Sent directly, to test the handler while the real link is still down. The dialog has
            // to survive it.
            EXPECT_EQ(dlg.SendMessage(WM_KV_CONNECTED, 1, 1), 0);
            EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd()));
            // Enabled again before the real return of the link, which then has to close the
            // dialog.
            dlg.GetDlgItem(IDCANCEL)->EnableWindow(TRUE);

            sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
            RunUntilConnected(30000);
        },
        true);
    EXPECT_EQ(result, IDCANCEL) << "the link's return closes it as cancelled";
    EXPECT_TRUE(dlg.freed.empty());
}

TEST_F(SettingsConventions, HelpShowsThePopupOfTheFieldForItsLabelAndTheSharedOkTopic) {
    CConventionsProbe dlg;
    test::RunModal(dlg, [&] {
        for (int control : {1787, 1475, 1}) {
            HELPINFO info;
            info.iCtrlId = control;
            // A help request names the control by its id and by its window, so both are filled in
            // as the system would do.
            info.hItemHandle = dlg.GetDlgItemHwnd(control);
            EXPECT_EQ(dlg.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
        }
        test::Key(dlg.GetDlgItem(1475), VK_F1);  // F1 in the list asks the dialog
    });
    // Three from the messages and one from F1 in the list.
    ASSERT_EQ(help.Calls().size(), 4u);
    for (const HelpCall& call : help.Calls()) {
        EXPECT_EQ(call.file, "KVRconf.chm::/popups.txt");
        EXPECT_EQ(call.command, HH_TP_HELP_WM_HELP);
        // The call gets the whole table and not a single topic; the topic is looked up from it by
        // control.
        EXPECT_EQ(call.data, reinterpret_cast<uintptr_t>(kProbeHelp));
    }
    EXPECT_EQ(FindHelpTopic(kProbeHelp, 1787), FindHelpTopic(kProbeHelp, 1475));
}

TEST_F(SettingsConventions, WithoutAPopupTableHelpTakesTheBaseHandling) {
    // Null in place of the table, with everything else as in the test before, so the missing table
    // alone decides that no popup is asked for.
    CConventionsProbe dlg(nullptr);
    test::RunModal(dlg, [&] { test::Key(dlg.GetDlgItem(1475), VK_F1); });
    EXPECT_TRUE(help.Calls().empty());
}

TEST_F(SettingsConventions, WithoutAnEngineTheDialogStillOpensAndEnds) {
    // SetEngine is left out, so RegisterOwner runs during initialisation without an engine and
    // must not keep the dialog from opening.
    CConventionsProbe dlg;
    const INT_PTR result = test::RunModal(dlg, [&] { test::ClickDlgItem(&dlg, IDOK); });
    EXPECT_EQ(result, IDOK);
}

}  // namespace
