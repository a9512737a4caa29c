// CKVHeronView: the main form view of KVRConf (dialog template 193), the
// frame's client. It owns the protocol engine for the whole run, connects and
// identifies the device on its timer 1, reads it out, plans the periodic data
// requests and shows the live measurements of its four panels (wind, PTU,
// precipitation, analog inputs) with a column of interval sliders beside
// them.
//
// The decisions are the rules of conf/view_*.h (plain functions over the
// engine's values, read through conf/view_engine.h); this class applies
// them to its controls and to the engine. The class is split by concern:
//   KVHeronView.cpp          construction, initial update, layout and panels
//   KVHeronView_timer.cpp    timer 1: connection, identification, running tick
//   KVHeronView_answers.cpp  received lines, answer dispatch, entered intervals
//   KVHeronView_polling.cpp  the polling plan
//   KVHeronView_actions.cpp  device actions, command states, composite toggle
//   KVHeronView_display.cpp  live measurement texts and value field colouring
//   KVHeronView_status.cpp   panel status texts and update timing
//   KVHeronView_refresh.cpp  panel refresh after settings changes
//
// Value field colouring is decided outside painting (UpdateFieldLooks after
// every change of texts or link state); OnCtlColor only hands out the colours
// of the stored look: text and background of one pair of the desktop's
// colours (tooltip text on tooltip base, menu text on menu), which read
// together in every theme.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conf/view/view_commands.h"
#include "conf/view/view_dialog_commands.h"
#include "conf/view/view_fields.h"
#include "conf/view/view_layout.h"
#include "conf/view/view_lines.h"
#include "conf/view/view_polling.h"
#include "conf/view/view_status.h"
#include "conf/view/view_timer.h"
#include "conf/view/view_values.h"
#include "controls/KVSEdit.h"
#include "controls/KVSlider.h"
#include "engine/KVComFile.h"
#include "engine/KVProfile.h"
#include "platform/gui/gdi.h"
#include "platform/gui/view.h"
#include "platform/regular_file.h"

class CDlgModbusReset;

class CKVHeronView : public plat::CFormView, public KVLastMessageTarget {
public:
    static constexpr plat::UINT kTemplateId = 193;
    static constexpr int kCmdRefresh = 32836;
    static constexpr int kResetCountersButton = 1094;
    static constexpr int kResetIntensityButton = 1842;

    // The engine works with the application object's settings.
    CKVHeronView();
    explicit CKVHeronView(KVAppSettings& app);
    ~CKVHeronView() override;

    KVComFile& GetEngine() { return m_engine; }
    CKVProfile* GetProfile() { return m_profile.get(); }

    // --- Construction, layout and panels -------------------------------------
    void OnInitialUpdate() override;
    void DoDataExchange(plat::CDataExchange* dx) override;
    // Change code 0 to 6 (1 wind shown, 2 wind hidden, 3 PTU shown, 4 PTU
    // hidden, 5 precipitation shown, 6 precipitation hidden, 0 no move).
    void LayoutPanels(int changeCode);
    void OnViewWind();
    void OnViewPtu();
    void OnViewPrecipitation();
    void OnViewAnalogInputs();
    void OnViewTimingControls();
    void ClearValues();
    std::string GetRememberedProtocol() const { return m_rememberedProtocol; }
    const PanelFlags& GetPanelFlags() const { return m_panels; }

    // --- Timer 1: connection and identification --------------------------------
    plat::LRESULT OnConnected();
    plat::LRESULT OnDisconnected();

    // --- Received lines and answer dispatch --------------------------------------
    plat::LRESULT OnRxChar(unsigned char byte);
    plat::LRESULT OnCommandDone(int commandId);
    plat::LRESULT OnValueEntered(int notifyId, int value);
    void SetLastMessage(int kind, int seconds) override;
    bool IsAnalogModel();
    bool IsAnalogSupported() { return IsAnalogModel(); }

    // --- Polling plan --------------------------------------------------------------
    void UpdatePolling(int flag);
    void UpdateSdiPolling(int flag);
    void CancelWindPolling() { ApplyPollPlan(CancelFamilyPlan(kWindFamily)); }
    void CancelPtuPolling() { ApplyPollPlan(CancelFamilyPlan(kPtuFamily)); }
    void CancelRainPolling() { ApplyPollPlan(CancelFamilyPlan(kRainFamily)); }
    void CancelAnalogPolling() { ApplyPollPlan(CancelFamilyPlan(kAnalogFamily)); }
    void UpdateDualSelectionFlags();

    // --- Device actions and command states -------------------------------------------
    void OnResetCounters();
    void OnResetIntensity();
    void OnRefresh();
    void OnViewCompositeMessage();
    // Opens the Modbus reset instruction window; while it exists the timer
    // sends bursts of blanks during the identification.
    void OnModbusReset();
    CDlgModbusReset* GetModbusResetWindow() const { return m_modbusReset.get(); }
    void WriteProfileTrace(const std::string& text);

    // --- Menu, tool bar and hidden-button commands --------------------------------------
    void OnConnectionSetup();
    void OnAnalogInputSettings();
    void OnDeviceSettings();
    void OnProfileManager();
    void OnFactoryManager();
    void OnBootloader();
    void OnSensorSettings();
    void OnMessageSettings();
    void OnTestMonitor();
    void OnTestMonitorPtu();
    void OnTestMonitorAnalog();
    void OnWindAdjust();
    void OnPrecipitationAdjust();
    void OnVoltageReferences();
    void OnCalibrationDate();
    void OnFactoryConfig();
    void OnHeatControl();
    void OnHelpContents();
    void OnHelp();
    void OnConnect();
    void OnDisconnect();
    void OnReadProfile();
    void OnWriteProfile();
    void OnSaveProfile();
    void OnShowMessageBoxes();
    void OnSendText();

    // --- Live measurement display -------------------------------------------------
    void ShowDataMessage(const std::string& code);
    void ShowWindXdr(const std::string& code) { ShowNmeaAnswer(code); }
    void ShowWindMwv(const std::string& code) { ShowNmeaAnswer(code); }
    void ShowPtuXdr(const std::string& code) { ShowNmeaAnswer(code); }
    void ShowPrecipitationXdr(const std::string& code) { ShowNmeaAnswer(code); }
    void ShowAnalogXdr(const std::string& code) { ShowNmeaAnswer(code); }
    void ShowIntervalSetting(int editId, const std::string& command, const std::string& propertyId);
    // The looks of the 21 value fields, decided now (see the top of the file).
    void UpdateFieldLooks();
    FieldLook GetFieldLook(int id) const;

    // --- Panel status texts -------------------------------------------------------
    void OnDataMessage(const std::string& code);
    void UpdateStatusText(const std::string& protocol, int family);
    int GetOtherMeasureTime(const std::string& settingsCommand) const;

    // --- Panel refresh --------------------------------------------------------------
    void RefreshPanels();
    void UpdateIntervalControls();
    void EnableIntervalControls();
    void UpdateStatusPanes();

protected:
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnTimer(plat::UINT_PTR id) override;
    void OnDestroy() override;
    void OnLButtonDblClk(plat::UINT flags, plat::CPoint point) override;
    plat::HBRUSH OnCtlColor(plat::CDC* dc, plat::CWnd* wnd, plat::UINT ctlColor) override;

private:
    // Construction and layout.
    void MapCommands();
    void BindIntervalPairs();
    void EnablePair(int sliderId, int editId, bool enable);
    void SetAllIntervalControls(bool enable);
    void ApplyPanelSettings();
    void ApplyCompositeSetting();
    void TogglePanel(int panel);
    void ResizeFrame(int width, int height);
    void SetScrollSizesFromView(int lessWidth, int lessHeight);
    void CheckMenuItem(plat::UINT id, bool checked);
    plat::CRect ControlRect(int id) const;
    void MoveControl(int id, int dx, int dy, int grow = 0);
    void ShowControl(int id, bool show);
    plat::CFrameWnd* Frame() const;

    // Timer.
    void IdentifyTick();
    void RunningTick();
    void ConnectWithTimerArmed(int periodMs);
    void AskForceAscii(const AskedDevice& device);
    LinkMark CurrentLink();
    void UpdateStatusBar();
    void StartTimer(int ms);
    void WriteBlankBurst();
    void CloseModbusWindow();
    void CancelAllPolling();

    // Dialog commands: the steps around a dialog's modal loop.
    void MapDialogCommands();
    plat::INT_PTR RunDialogCommand(int command, const std::function<plat::INT_PTR()>& runDialog);
    void DoDialogStep(DialogStep step, int command, bool endedWithOk);
    template <class Dialog>
    plat::INT_PTR RunSettingsDialog(int command);
    template <class Dialog>
    plat::INT_PTR RunAdjustmentDialog(int command);
    void RunTestMonitor(int command, plat::UINT firstPage);
    void CancelPolls();
    void RememberProtocol();
    void RestoreMode();
    // The test settings that a window changes (conf/view_dialog_commands.h):
    // kept at its opening, forgotten once it has put them back itself, put
    // back by the view when the same device is connected again.
    void KeepTestSettings(int command);
    void EndTestSettings();
    void RestoreTestSettings();
    void TestRestoreAnswered(const std::string& code);
    void WakeSdi();
    void ReadAgain(const std::string& code);
    bool OpenProfileTrace();
    void CloseProfileTrace();

    // Device actions and command states.
    void RunDeviceAction(DeviceAction action);
    void UpdateCommandUi(int commandId, plat::CCmdUI* ui);

    // Polling, display.
    void ApplyPollPlan(const PollPlan& plan);
    void ShowNmeaAnswer(const std::string& code);
    void DecideFieldLooks(const ViewEngineValues& values);
    void ApplyTexts(const std::vector<StaticText>& texts);
    void SetText(int id, const std::string& text);
    CKVSEdit* IntervalEdit(int editId);
    CKVSlider* IntervalSlider(int sliderId);
    ViewEngineValues Values();

    // Members in the order of the view's data model.
    CKVSlider m_analogSlider;         // 1440
    CKVSEdit m_analogEdit;            // 1118, notify id 105
    CKVSlider m_rainSlider;           // 1442
    CKVSlider m_ptuSlider;            // 1444
    CKVSEdit m_rainEdit;              // 1114, notify id 104
    CKVSEdit m_ptuEdit;               // 1357, notify id 103
    CKVSlider m_windIntervalSlider;   // 1446
    CKVSEdit m_windIntervalEdit;      // 1353, notify id 102
    CKVSEdit m_windAveragingEdit;     // 1352, notify id 101
    CKVSlider m_windAveragingSlider;  // 1449
    KVComFile m_engine;
    std::unique_ptr<CKVProfile> m_profile;
    plat::UINT_PTR m_timer = 0;
    unsigned m_tickCounter = 0;
    std::string m_rememberedProtocol;
    std::optional<TestSettings> m_testSettings;  // a test window's settings before it changed them
    std::set<std::string> m_testRestoresOut;     // the commands of their restore that await an answer
    bool m_testWindowOpen = false;               // a window opened with the link up runs (and puts them back)
    bool m_reidentify = false;                   // another device came back in test mode: identify it anew
    plat::RegularFileStream m_profileTrace;  // while the profile manager runs
    ReceivedLineAssembler m_received;
    PanelFlags m_panels;
    std::array<bool, kFamilyCount> m_dualSelection{};
    int m_lastMeasuredFamily = 0;
    bool m_firmwareUpdateOpen = false;
    std::unique_ptr<CDlgModbusReset> m_modbusReset;
    int m_burstCounter = 0;
    std::array<int, kFamilyCount> m_lastIntervals{};
    int64_t m_connectMs = 0;
    int64_t m_lastStatusMs = 0;
    std::array<FamilyStatus, kFamilyCount> m_status{};

    ActiveCommandLog m_activeCommandLog;
    std::array<FieldLook, 21> m_fieldLooks{};
    int m_periodMs = kIdentifyPeriodMs;
    bool m_askingForceAscii = false;        // the force-ASCII question stands: timer 1 is off
    std::optional<AskedDevice> m_owedYes;  // a Yes that came after its link was lost
    int m_unreadAnswers = 0;               // identifications in a row answered without a mode
    unsigned m_disconnects = 0;            // WM_KV_DISCONNECTED so far
};
