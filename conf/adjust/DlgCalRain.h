// CDlgCalRain: "Precipitation Adjustments" (dialog 137). While it is open the
// device runs the precipitation test (protocol "T", test bits 8) and reports
// each hit on the sensor: the offsets of both channels ("RT", "R1" / "R2")
// fill one list, the three pairs of positive and negative amplitudes ("R3"
// to "R8") the other, in step. The dialog averages the newest amplitudes,
// computes the gain that brings an average to its target and stores the
// gains ("RF", "p" / "n"), the wind filter ("RF", "f") and "Show all hits"
// ("RF", "d"). Closing puts the two filter options back to their defaults,
// runs the calibration notes when a gain changed and, last, on the owner-poll
// timer, gives back the protocol letter and the test bits it found.
//
// The opener builds it on its stack, lends it the engine and runs it:
//
//     CDlgCalRain dlg(nullptr);
//     dlg.m_pKVComFile = &engine;
//     dlg.DoModal();              // the result carries no meaning
//
// Its requests and owner registration go under "CALRAIN". A gain that is no
// finite number (typed, or computed from an average of 0) is refused with
// "Given value is out of range." and never sent; Calculate without hits
// says "There are no hits to average.". Enter in a target or gain field
// computes as leaving the field does.
#pragma once

#include <string>

#include "conf/KVOwnerDlg.h"
#include "conf/adjust/test_runs.h"
#include "controls/KVSynchListCtrl.h"
#include "engine/KVComFile.h"

class CDlgCalRain : public CKVOwnerDlg, public CKVSynchOwner {
public:
    static constexpr int kTemplateId = 137;

    explicit CDlgCalRain(plat::CWnd* parent = nullptr);

    void SynchVScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void SynchHScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void SynchSelection(int listNumber) override;

    bool IsOffline() const { return m_offline; }
    bool IsClosing() const { return m_closing != 0; }
    bool WasListClicked() const { return m_listClicked; }
    // List 1 (amplitudes, 1108) and list 2 (offsets, 1111).
    CKVSynchListCtrl& List(int listNumber) { return listNumber == 1 ? m_amplitudes : m_offsets; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnCommandDone(plat::WPARAM commandId) override;
    void OnDisconnected() override;
    // The close wait: the found test mode goes back once the filter is answered.
    void OnOwnerFree(int notifyId) override;
    // The calibration notes after a changed gain, modal on the engine.
    virtual void RunCalibrationNotes();

private:
    enum Side { kPositive, kNegative };

    void StartTestRun();
    void SetUpLists();
    void AddTestAnswer();
    void UpdateAverages();
    bool CalcGain(Side side);
    void CalcTarget(Side side);
    void OnCalculate();
    void StoreGain(Side side);
    void OnWindFilter();
    void OnShowAllHits();
    void ShowFilterSettings();
    void OnStop();
    void CopySelectedRows();
    // Data exchange of the four fields; false when a field held no number
    // (the class library's box has been shown, the members keep their values).
    bool ReadFields();
    void ShowFields();
    void SendFilter();
    void EnableControl(int id, bool enable);

    bool m_offline = false;
    int m_stopped = 0;
    int m_closing = 0;
    int m_restoreSent = 0;
    bool m_listClicked = false;
    std::string m_startPositive, m_startNegative;
    FoundTestMode m_startMode;
    AwaitedRestore m_testModeAwaited;  // the "XU" that ends the test, until answered
    std::string m_unit;  // the serial number of the unit at the opening
    double m_target[2] = {0, 0};
    double m_gain[2] = {0, 0};

    CKVSynchListCtrl m_amplitudes;  // 1108, list 1
    CKVSynchListCtrl m_offsets;     // 1111, list 2
};
