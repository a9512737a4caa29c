// CDlgOnlineMonitor: the dialog "Online monitoring" (template 253). While
// monitoring runs, each WM_KV_COMMAND_DONE it receives adds a row with the
// engine's message text; "Stop"/"Start" pauses and resumes the listing; the
// list's context menu copies the selected rows to the clipboard as
// tab-separated text with the user's decimal separator. It registers no
// owner tag, sends nothing and has no popup help.
//
//     CDlgOnlineMonitor dlg(nullptr);
//     dlg.m_pKVComFile = &engine;
//     dlg.DoModal();
#pragma once

#include "controls/KVSynchListCtrl.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

class KVComFile;

class CDlgOnlineMonitor : public plat::CDialog, public CKVSynchOwner {
public:
    static constexpr plat::UINT IDD = 253;
    static constexpr int IDC_START_STOP = 1014;
    static constexpr int IDC_LIST = 1107;
    static constexpr plat::UINT IDR_LIST_MENU = 199;
    static constexpr plat::UINT ID_COPY = 32826;

    explicit CDlgOnlineMonitor(plat::CWnd* parent = nullptr);

    KVComFile* m_pKVComFile = nullptr;  // set by the opener; not owned

    // List 1 scrolled: a thumb track scrolls it by track, position and end.
    void SynchVScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void SynchHScroll(int, plat::UINT, plat::UINT, plat::CScrollBar*) override {}
    void SynchSelection(int) override {}

    bool IsRunning() const { return m_running != 0; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    plat::BOOL OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;

    plat::LRESULT OnCommandDone();
    void OnStartStop();
    void OnListRightClick();
    void OnCopy();

private:
    plat::CButton m_startStop;
    CKVSynchListCtrl m_list;
    int m_running = 1;
};
