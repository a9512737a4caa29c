// CTestMonitorPage: what the three pages of the test monitor sheet have in
// common: the engine and link-down byte that the sheet writes before the page
// is created, the interval slider and edit, the Stop/Start button and the
// showing flag, the owner-poll timer, the right-click menu of the result
// lists and the dispatch of the engine's and the controls' messages.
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
    CTestMonitorPage(plat::UINT templateId, const Ids& ids);

    KVComFile* m_pKVComFile = nullptr;  // the view's engine, lent by the sheet
    plat::BYTE m_bLinkDown = 1;         // 1: the link was down when the sheet opened

    int IsShowing() const { return m_showing; }
    CKVSEdit& IntervalEdit() { return m_edit; }
    CKVSlider& IntervalSlider() { return m_slider; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;

    // Handlers of the pages.
    virtual void OnAnswer(const std::string& code) = 0;
    virtual void OnInterval(int notifyId, int seconds) = 0;
    virtual void OnCopy() = 0;
    void OnStop();
    void OnRClickList() { ShowResultMenu(this); }

    // Binds the edit to the slider: notify id, time scale 1..15, position 1.
    void SetUpInterval();
    void EnableInterval(plat::BOOL enable);
    // The link is up now and was up when the sheet opened.
    bool LinkUsable() const { return m_pKVComFile && m_pKVComFile->IsConnected() && !m_bLinkDown; }
    bool LinkUp() const { return m_pKVComFile && m_pKVComFile->IsConnected(); }
    KVComFile& Engine() { return *m_pKVComFile; }
    // Refuses leaving with "Please wait." while the owner's requests are pending.
    bool RefuseWhileBusy(const std::string& owner);

    Ids m_ids;
    CKVSlider m_slider;
    CKVSEdit m_edit;
    int m_showing = 0;
    plat::UINT_PTR m_timerId = 0;
};

// A test-mode page with two lists in step (the PTU and AD conversion pages):
// the lists' owner callbacks, the completion timer and the rows of an answer.
class CPairedTestPage : public CTestMonitorPage, public CKVSynchOwner {
public:
    CPairedTestPage(plat::UINT templateId, const Ids& ids, int ownerKind, const char* owner);

    void SynchVScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void SynchHScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void SynchSelection(int listNumber) override;

    CKVSynchListCtrl& List(int listNumber) { return m_lists[listNumber - 1]; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    // Completion by timer: the first tick that finds the owner free shows rows.
    void OnTimer(plat::UINT_PTR id) override;
    // Sets up both lists with their columns, owner and row height.
    void SetUpLists(const std::vector<ResultColumn>& first, const std::vector<ResultColumn>& second);
    void EnableLists(plat::BOOL enable);
    bool ListsEnabled() { return m_lists[0].IsWindowEnabled() != 0; }

    CKVSynchListCtrl m_lists[2];
    int m_ownerKind;
    std::string m_owner;
};
