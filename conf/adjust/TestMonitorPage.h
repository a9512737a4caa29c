// CTestMonitorPage: what the three pages of the test monitor sheet have in
// common: the engine and link-down byte that the sheet writes before the page
// is created, the owner tag, the interval slider and edit with their stored
// setting, the Stop/Start button and the showing flag, the owner-poll timer,
// the right-click menu of the result lists and the dispatch of the engine's
// and the controls' messages.
#pragma once

#include <string>
#include <vector>

#include "conf/adjust/test_runs.h"
#include "controls/KVSEdit.h"
#include "controls/KVSynchListCtrl.h"
#include "controls/KVSlider.h"
#include "engine/KVComFile.h"
#include "platform/gui/propsheet.h"

class CTestMonitorPage : public plat::CPropertyPage {
public:
    struct Ids {
        int slider;
        int edit;
        int stop;
        int notifyId;
        std::vector<int> lists;
    };
    // owner: the page's tag ("CALPTU", ...); intervalName: the setting that
    // keeps the interval edit's text ("PTUTestInterval", ...).
    CTestMonitorPage(plat::UINT templateId, const Ids& ids, const char* owner, const char* intervalName);

    KVComFile* m_pKVComFile = nullptr;  // the view's engine, lent by the sheet
    plat::BYTE m_bLinkDown = 1;         // 1: the link was down when the sheet opened

    // The tag of the page's requests ("CALPTU", "CALANALOG", "MONVOLTAGE").
    const std::string& GetOwner() const { return m_owner; }
    int IsShowing() const { return m_showing; }
    CKVSEdit& IntervalEdit() { return m_edit; }
    CKVSlider& IntervalSlider() { return m_slider; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    // The owner-poll wait: each tick of IDT_OWNER_POLL stops it; it starts
    // again while the owner's requests (notify id 1) are pending, else
    // OnOwnerFree follows.
    void OnTimer(plat::UINT_PTR id) override;

    // Handlers of the pages.
    virtual void OnAnswer(const std::string& code) = 0;
    virtual void OnInterval(int notifyId, int seconds) = 0;
    virtual void OnCopy() = 0;
    virtual void OnOwnerFree() {}
    void OnStop();

    // Binds the edit to the slider: notify id, time scale 1..15, position 1
    // (the edit's value 1 s until a commit succeeds).
    void SetUpInterval();
    void EnableInterval(plat::BOOL enable);
    // The link is up now and was up when the sheet opened.
    bool LinkUsable() const { return m_pKVComFile && m_pKVComFile->IsConnected() && !m_bLinkDown; }
    bool LinkUp() const { return m_pKVComFile && m_pKVComFile->IsConnected(); }
    KVComFile& Engine() { return *m_pKVComFile; }
    // Refuses leaving with "Please wait." while the owner's requests are pending.
    bool RefuseWhileBusy();
    // The stored interval text, when there is one, into the edit / the
    // edit's text into the setting (written only when it differs).
    void ShowStoredInterval();
    void SaveInterval();

    Ids m_ids;
    std::string m_owner;
    const char* m_intervalName;
    CKVSlider m_slider;
    CKVSEdit m_edit;
    int m_showing = 0;
    plat::UINT_PTR m_timerId = 0;
};

// A test-mode page with two lists in step (the PTU and AD conversion pages):
// the lists' owner callbacks, the completion timer, the answers, a device
// without the page's sensors, and what leaving and destruction share.
class CPairedTestPage : public CTestMonitorPage, public CKVSynchOwner {
public:
    // answerCode: the test answer that adds rows ("PT", "AT").
    CPairedTestPage(plat::UINT templateId, const Ids& ids, int ownerKind, const char* owner, const char* intervalName,
                    const char* answerCode);

    void SynchVScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void SynchHScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void SynchSelection(int listNumber) override;

    CKVSynchListCtrl& List(int listNumber) { return m_lists[listNumber - 1]; }
    // 1 when the device has none of the page's sensors: no rows are added.
    int HasNoSensors() const { return m_noSensors; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    // Frees the first "TR" listener and saves the interval.
    void OnDestroy() override;
    // Completion: the first tick that finds the owner free shows rows.
    void OnOwnerFree() override { m_showing = 1; }
    // The answer code while showing adds rows (unless the sensors are
    // absent); "XU" starts the showing.
    void OnAnswer(const std::string& code) override;
    // The rows of one test answer.
    virtual void AppendAnswer() = 0;

    // Sets up both lists with their columns, owner and row height.
    void SetUpLists(const std::vector<ResultColumn>& first, const std::vector<ResultColumn>& second);
    void EnableLists(plat::BOOL enable);
    bool ListsEnabled() { return m_lists[0].IsWindowEnabled() != 0; }
    // With the link up and the factory options (XF f) saying that the
    // sensors are absent: lists, slider and edit disabled, no rows.
    void DisableWhenAbsent(bool (*absent)(const std::string& options));
    // Leaving: false ("Please wait.") while the owner's requests are pending;
    // else stops the owner poll, frees the first "TR" listener and saves the
    // interval while the lists are enabled.
    bool EndRun();

    CKVSynchListCtrl m_lists[2];
    int m_ownerKind;
    std::string m_answerCode;
    int m_noSensors = 0;
};
