// CDlgVoltageCal: "Voltage References" (dialog 176). While it is open the
// device runs the voltage test (protocol "T", test bits 32); Store sends the
// 2500 mV and 3500 mV references ("XF", "2") and ("XF", "3") as typed, and
// Close gives back the protocol letter and the test bits it found and,
// after a Store that stored something (not one refused whole), runs the
// calibration notes.
//
// The opener builds it on its stack, lends it the engine and runs it:
//
//     CDlgVoltageCal dlg(nullptr);
//     dlg.m_pKVComFile = &engine;
//     dlg.DoModal();              // the result carries no meaning
//
// Its requests (notify id 1) and owner registration (2) go under "VOLTCAL".
#pragma once

#include <string>

#include "conf/KVOwnerDlg.h"
#include "conf/adjust/test_runs.h"
#include "engine/KVComFile.h"

class CDlgVoltageCal : public CKVOwnerDlg {
public:
    static constexpr int kTemplateId = 176;

    explicit CDlgVoltageCal(plat::CWnd* parent = nullptr);

    int GetStored() const { return m_stored; }

protected:
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    void OnCommandDone(plat::WPARAM commandId) override;
    void OnDisconnected() override;
    void OnOwnerFree(int notifyId) override;
    // The calibration notes after a Store, modal on the engine.
    virtual void RunCalibrationNotes();

private:
    void ReadReferences();
    // Sends the typed texts; sets the stored flag unless the engine refuses
    // them whole (a Store refused whole stored nothing).
    void StoreReferences();
    void EnableControl(int id, bool enable);

    bool m_offline = false;
    FoundTestMode m_startMode;
    AwaitedRestore m_testModeAwaited;  // the "XU" that ends the test, until answered
    std::string m_unit;  // the serial number of the unit at the opening
    int m_stored = 0;
    bool m_storeWaiting = false;  // a Store waits for its answer (Store disabled)
    int m_restoreSent = 0;
    bool m_closing = false;
};
