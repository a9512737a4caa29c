// CDlgCalWinds: the wind sensor adjustments (dialog 140, "Wind Adjustments").
// While it is open the device runs its wind test: the six paths' times of
// flight, hits, errors and peaks fill three lists in step ("W1".."W24" of
// "WT"), with the test cycle duration and interval as the device's averaging
// time and update interval ("WU", "A" / "I"). The detect levels, active
// transducers and pulse length ("WF") are sent as they change: a level
// chosen from a box's list at once, one typed into a box (any text) with the
// next Enter, in the box or elsewhere, which the hidden default button 1675
// takes once a box had the focus (the engine refuses a text that the device
// would read as a command). A box shows the device's level, but for a text
// being typed there until Enter stores it. Escape runs the close. Closing
// resets transducers and pulse length, runs the calibration notes when a
// factory value changed, and puts the protocol letter and the test bits it
// found (one "XU" request), then the averaging settings back in stages on a
// 1000 ms timer, each once the one before is answered (a request given up
// unanswered is sent again, AwaitedRestore); the dialog ends after the last. The stages run on while the calibration notes stand,
// so the device is back in its own mode before they are answered. Owner tag
// "CALWIND".
//
//     CDlgCalWinds winds(nullptr);
//     winds.m_pKVComFile = &engine;
//     winds.DoModal();            // the result carries no meaning
//
// It may leave the device in test mode (letter "T") when the link went down
// meanwhile; the opener then puts the letter back. A link lost during the
// restore stages stops them and enables Close again, which then ends the
// dialog at once; a link that comes back runs the close sequence anew, the
// calibration notes not a second time, and only with the same unit on it
// (another unit keeps its settings: the dialog just ends).
#pragma once

#include <string>

#include "conf/KVOwnerDlg.h"
#include "conf/adjust/test_runs.h"
#include "controls/PictureAll.h"
#include "controls/KVEditProfile.h"
#include "controls/KVSEdit.h"
#include "controls/KVSlider.h"
#include "controls/KVSynchListCtrl.h"
#include "engine/KVComFile.h"
#include "platform/gui/controls.h"

class CDlgCalWinds : public CKVOwnerDlg, public CKVSynchOwner {
public:
    static constexpr int kTemplateId = 140;

    explicit CDlgCalWinds(plat::CWnd* parent = nullptr);
    ~CDlgCalWinds() override;

    void SynchVScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void SynchHScroll(int listNumber, plat::UINT code, plat::UINT pos, plat::CScrollBar* bar) override;
    void SynchSelection(int listNumber) override;

    bool IsOffline() const { return m_offline != 0; }
    bool IsPaused() const { return m_paused != 0; }
    int GetRestoreStage() const { return m_restoreStage; }
    bool WasListClicked() const { return m_listClicked; }
    // The dialog that the close sequence runs when a factory value changed;
    // tests replace it (the default builds and runs CDlgCalData).
    void (*m_runCalibrationNotes)(KVComFile* engine) = nullptr;

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void OnPaint() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnCommandDone(plat::WPARAM commandId) override;
    void OnDisconnected() override;
    // The close sequence's restore stages, each once the one before is answered.
    void OnOwnerFree(int notifyId) override;

private:
    // Test run (timing and lists).
    void SetUpTiming();
    void SetUpLists();
    void StartTestRun();
    void EndTestRun();
    void ApplyTestTiming();
    void OnValueEntered(plat::WPARAM id);
    void OnDurationReleased();
    void OnIntervalReleased();
    void LimitTestDuration();
    void AddTestResults();
    void OnStop();
    // Factory settings.
    void ShowFactoryValues();
    void OnDetectSelChange(int boxId);
    // The box got the focus or its text was typed: the hidden button takes Enter.
    void OnDetectEdit(int box, bool typed);
    // The NE box's list drops down with "70" (item 9) first.
    void OnDetectDropDown();
    void OnEnterDetect();
    void SetTransducers(int button);
    void SetPulseLength(int button);
    bool HasFactoryChanges();
    std::string FactoryValueToBe(int copied);
    void SendDetectLevel(int box);
    void Send(const std::string& code, int notifyId);
    // Closing.
    void OnCloseButton();
    // The settings of the current restore stage set (by the change mode) and sent.
    void QueueRestoreStage(int change);
    void OnSetZeroWind();
    void EnableSettings(bool enable);
    void CopySelectedRows();

    int m_offline = 0;
    int m_sendingEnabled = 0;
    int m_timingApplied = 0;
    int m_paused = 0;
    bool m_listClicked = false;
    FoundTestMode m_savedMode;
    std::string m_savedAveraging;
    std::string m_savedInterval;
    std::string m_storedDuration;
    std::string m_storedInterval;
    std::string m_openingCopies[13];
    static constexpr int kRestoreStages = 3;
    int m_restoreStage = 0;
    AwaitedRestore m_restoreAwaited;  // the stage's request until its answer comes
    bool m_closing = false;  // the close sequence has begun (the notes ran, if due)
    std::string m_unit;      // the serial number of the unit at the opening

    CKVProfileCombo m_detect[6];  // 1503, 1504, 1509, 1513, 1505, 1506
    bool m_typed[6] = {};         // the box holds typed text that Enter has not stored yet
    std::string m_levelsOnTheirWay[6];  // the last level sent of each box, until every one is answered
    int m_levelWritesOut = 0;
    CKVSlider m_durationSlider;   // 1531
    CKVSEdit m_durationEdit;      // 1534
    CKVSlider m_intervalSlider;   // 1833
    CKVSEdit m_intervalEdit;      // 1834
    CKVSynchListCtrl m_list1109, m_list1112, m_list1115;
    CPictureAll m_picture;
};
