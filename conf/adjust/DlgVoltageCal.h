// CDlgVoltageCal: "Voltage References" (dialog 176). While it is open the
// device runs the voltage test (protocol "T", test bits 32); Store sends the
// 2500 mV and 3500 mV references ("XF", "2") and ("XF", "3") as typed, and
// Close restores the protocol letter and, after a Store, runs the
// calibration notes.
//
// The opener builds it on its stack, lends it the engine and runs it:
//
//     CDlgVoltageCal dlg(nullptr);
//     dlg.m_pKVComFile = &engine;
//     dlg.DoModal();              // the result carries no meaning
//
// Its requests and owner registration go under "VOLTCAL".
#pragma once

#include <string>

#include "engine/KVComFile.h"
#include "platform/gui/dialog.h"

class CDlgVoltageCal : public plat::CDialog {
public:
    static constexpr int kTemplateId = 176;

    explicit CDlgVoltageCal(plat::CWnd* parent = nullptr);

    KVComFile* m_pKVComFile = nullptr;

    int GetStored() const { return m_stored; }

protected:
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(plat::UINT_PTR id) override;
    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    // The calibration notes after a Store, modal on the engine.
    virtual void RunCalibrationNotes();

private:
    void ReadReferences();
    void StoreReferences();
    void OnCommandDone(plat::WPARAM commandId);
    void OnDisconnected();
    void EnableControl(int id, bool enable);
    void StartCloseTimer();

    bool m_offline = false;
    plat::UINT_PTR m_timerId = 0;
    std::string m_startProtocol;
    int m_stored = 0;
    int m_restoreSent = 0;
    bool m_closing = false;
};
