// CKVHeronView: construction, initial update, layout and panels.
#include "conf/view/KVHeronView.h"

#include "conf/DlgModbusReset.h"
#include "conf/KVHeronApp.h"
#include "conf/KVHeronAppSettings.h"
#include "conf/view/view_answers.h"
#include "conf/view/view_engine.h"
#include "conf/view/view_refresh.h"
#include "engine/KVMessages.h"
#include "platform/gui/app.h"
#include "platform/gui/frame.h"
#include "platform/settings.h"

using namespace plat;

namespace {

// The application object of the running program.
KVAppSettings& AppSettings() { return dynamic_cast<KVAppSettings&>(*AfxGetApp()); }

// The interval controls in the order the initial update disables them.
constexpr int kInitiallyDisabled[] = {1352, 1449, 1353, 1446, 1357, 1444, 1114, 1442, 1118, 1440};
// The pairs by notify id 101 to 105, with their slider.
struct PairBinding {
    int notifyId;
    int sliderId;
};
// The table names no edit control; BindIntervalPairs finds the edit through kIntervalPairs by its
// slider id. An entry whose slider is not listed there is skipped and its edit never gets a notify
// id.
constexpr PairBinding kPairBindings[] = {{101, 1449}, {102, 1446}, {103, 1444}, {104, 1442}, {105, 1440}};

constexpr int kCaptionFontBoxes[] = {1019, 1025, 1054, 1078};
constexpr int kValueFontStatics[] = {1345, 1342, 1348, 1349, 1350, 1351, 1354, 1355, 1356, 1358, 1360,
                                     1361, 1364, 1362, 1365, 1366, 1367, 1369, 1371, 1373, 1375};

constexpr int kMinInterval = 1;
constexpr int kMaxInterval = 15;
constexpr int kIntervalStartPos = 1;

// Pixels taken off the view's size for its scroll sizes.
constexpr int kScrollLessWidth = 20;
constexpr int kScrollLessHeight = 50;

}  // namespace

// AppSettings casts to a reference, so an application object that is not a KVAppSettings makes
// this constructor throw std::bad_cast. The other constructor takes the settings directly and
// skips that lookup.
CKVHeronView::CKVHeronView() : CKVHeronView(AppSettings()) {}

CKVHeronView::CKVHeronView(KVAppSettings& app) : CFormView(kTemplateId), m_engine(app) {}

// DestroyWindow has to run in this destructor: in a base destructor the object is no longer a
// CKVHeronView, so this class's OnDestroy, which closes the port, would not be called.
CKVHeronView::~CKVHeronView() {
    // The window goes first, so that its destruction meets a whole engine.
    DestroyWindow();
}

// Ties the slider and edit members to the template's controls. The ids must agree with
// IntervalEdit and IntervalSlider, which hand out the same members by id, and the tie must exist
// before BindIntervalPairs works on them.
void CKVHeronView::DoDataExchange(CDataExchange* dx) {
    CFormView::DoDataExchange(dx);
    DDX_Control(dx, 1440, m_analogSlider);
    DDX_Control(dx, 1118, m_analogEdit);
    DDX_Control(dx, 1442, m_rainSlider);
    DDX_Control(dx, 1444, m_ptuSlider);
    DDX_Control(dx, 1114, m_rainEdit);
    DDX_Control(dx, 1357, m_ptuEdit);
    DDX_Control(dx, 1446, m_windIntervalSlider);
    DDX_Control(dx, 1353, m_windIntervalEdit);
    DDX_Control(dx, 1352, m_windAveragingEdit);
    DDX_Control(dx, 1449, m_windAveragingSlider);
}

// The order of the steps matters: the controls are bound before they are disabled, the dictionary
// is loaded before the profile copies it, and the frame has its start size before panels are
// hidden.
void CKVHeronView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    MapCommands();

    const std::string stored = GetProfileString(kSettingsSection, "Polling interval");
    // An empty setting counts as missing: "3" is used and written back, so the settings file shows
    // the value in force from the first run on.
    const std::string polling = stored.empty() ? "3" : stored;
    if (stored.empty()) WriteProfileString(kSettingsSection, "Polling interval", polling);
    m_engine.SetPollingInterval(PollingIntervalFromSetting(polling));

    if (CFrameWnd* frame = Frame()) frame->RecalcLayout();
    ResizeParentToFit(TRUE);


    if (CKVHeronApp* app = GetKVHeronApp()) {
        for (int id : kCaptionFontBoxes)
            if (CWnd* box = GetDlgItem(id)) box->SetFont(app->GetCaptionFont(), TRUE);
        for (int id : kValueFontStatics)
            if (CWnd* value = GetDlgItem(id)) value->SetFont(app->GetValueFont(), TRUE);
    }

    BindIntervalPairs();
    for (int id : kInitiallyDisabled)
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);

    // The engine learns its windows before the timer starts and before the first message is
    // queued. Without a frame it gets an empty handle.
    m_engine.SetFrame(Frame() ? Frame()->m_hWnd : HWND());
    m_engine.SetOwnerWnd(m_hWnd);
    m_engine.LoadDictionary("kvheron.xml");

    m_rememberedProtocol.clear();
    StartTimer(kIdentifyPeriodMs);
    m_engine.GetQueue().AddMessage(kViewOwner, m_hWnd, 2, OMK_OWNER, 0, "DO");
    m_engine.SetSDIMode(SDI_IDLE);

    // This sets an absolute size, while TogglePanel adds to or takes from the present height. It
    // therefore comes before ApplyPanelSettings; afterwards it would undo the height taken off for
    // the hidden panels.
    ResizeFrame(kFrameWidthWithTiming, kFrameHeight);
    ApplyPanelSettings();

    m_profile = std::make_unique<CKVProfile>();
    // The copy is taken from the engine's dictionary, so it must follow LoadDictionary.
    m_profile->CopyDictionary(m_engine);
    ApplyCompositeSetting();
    UpdateFieldLooks();
}

void CKVHeronView::BindIntervalPairs() {
    for (const PairBinding& pair : kPairBindings) {
        CKVSEdit* edit = nullptr;
        for (const IntervalPair& p : kIntervalPairs)
            if (p.slider == pair.sliderId) edit = IntervalEdit(p.edit);
        CKVSlider* slider = IntervalSlider(pair.sliderId);
        // A pair with either half missing is left unbound as a whole, so no edit is tied to a
        // slider that does not exist.
        if (!edit || !slider) continue;
        edit->SetSlider(this, pair.sliderId);
        edit->InitSlider();
        edit->SetID(pair.notifyId);
        edit->SetPutsBackOnLeave(true);  // Enter writes the interval; a text left otherwise is no value
        slider->SetRange(kMinInterval, kMaxInterval);
        slider->SetPos(kIntervalStartPos);
    }
}

// The panels that the settings have disabled are hidden (each toggle writes
// "Disabled" again), in the order analog inputs, wind, PTU, precipitation,
// timing column.
void CKVHeronView::ApplyPanelSettings() {
    struct Setting {
        const char* name;
        void (CKVHeronView::*toggle)();
    };
    const Setting settings[] = {
        {"Analogs", &CKVHeronView::OnViewAnalogInputs}, {"Wind", &CKVHeronView::OnViewWind},
        {"PTU", &CKVHeronView::OnViewPtu},             {"Rain", &CKVHeronView::OnViewPrecipitation},
        {kTimingSetting, &CKVHeronView::OnViewTimingControls},
    };
    // Only the exact text "Disabled" hides a panel; a missing or different value leaves it as it
    // is. The calls flip the state instead of setting it, so this may run only once, while the
    // panels are still shown.
    for (const Setting& s : settings)
        if (GetProfileString(kSettingsSection, s.name) == "Disabled") (this->*s.toggle)();
}

// The engine's composite flag from the application's setting; off, it is
// switched off once more the way the menu command does it, so that the menu,
// the setting and the polling setting agree.
void CKVHeronView::ApplyCompositeSetting() {
    m_engine.SetComposite(m_engine.GetApp().GetComposite() != 0);
    if (!m_engine.IsComposite()) {
        // The menu command flips the flag, so it is raised first for the flip to end at off.
        m_engine.SetComposite(true);
        OnViewCompositeMessage();
    }
}

// The timer stops first so that no further tick works on a port being closed. The port is
// suspended before it is closed, and the base class has its turn last.
void CKVHeronView::OnDestroy() {
    KillTimer(kTimerId);
    m_engine.SuspendPort();
    m_engine.ClosePort();
    CFormView::OnDestroy();
}

ViewEngineValues CKVHeronView::Values() { return ReadViewEngine(m_engine); }

CFrameWnd* CKVHeronView::Frame() const { return GetParentFrame(); }

// --- Messages -------------------------------------------------------------------

void CKVHeronView::MapCommands() {
    MapCommand(kPanelToggles[kWindFamily].command, [this] { OnViewWind(); });
    MapCommand(kPanelToggles[kPtuFamily].command, [this] { OnViewPtu(); });
    MapCommand(kPanelToggles[kRainFamily].command, [this] { OnViewPrecipitation(); });
    MapCommand(kPanelToggles[kAnalogFamily].command, [this] { OnViewAnalogInputs(); });
    MapCommand(kTimingToggleCommand, [this] { OnViewTimingControls(); });
    // The index is captured by value because the handler outlives the loop. LayoutPanels shows a
    // close button only with its panel, so a press on it hides that panel.
    for (int panel = 0; panel < kFamilyCount; ++panel)
        MapCommand(kPanels[panel].closeButton, [this, panel] { TogglePanel(panel); });
    MapCommand(kCmdCompositeMessage, [this] { OnViewCompositeMessage(); });
    MapCommand(kCmdRefresh, [this] { OnRefresh(); });
    MapCommand(kCmdModbusReset, [this] { OnModbusReset(); });
    MapCommand(kResetCountersButton, [this] { OnResetCounters(); });
    MapCommand(kResetIntensityButton, [this] { OnResetIntensity(); });
    // One handler serves these commands and receives the id, so a new command with a changing
    // state needs an entry here as well as a case in UpdateCommandUi.
    for (int id : {kCmdWindAdjust, kCmdPrecipitationAdjust, kCmdHeatControl, kCmdAnalogInputSettings,
                   kCmdCompositeMessage, kCmdTimingControls, kCmdModbusReset, kCmdReadProfile, kCmdWriteProfile})
        MapUpdateCommandUI(static_cast<UINT>(id), [this, id](CCmdUI* ui) { UpdateCommandUi(id, ui); });
    MapDialogCommands();
}

// A handled message sets *result and returns TRUE, which keeps it from the form view. Whatever
// breaks out of the switch goes on to the base class.
BOOL CKVHeronView::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
    case WM_KV_RXCHAR: *result = OnRxChar(static_cast<unsigned char>(wParam)); return TRUE;
    case WM_KV_CTS: *result = 0; return TRUE;
    case WM_KV_COMMAND_DONE: *result = OnCommandDone(static_cast<int>(wParam)); return TRUE;
    case WM_KV_VALUE_ENTERED:
        *result = OnValueEntered(static_cast<int>(wParam), static_cast<int>(lParam));
        return TRUE;
    case WM_KV_CONNECTED: *result = OnConnected(); return TRUE;
    case WM_KV_DISCONNECTED: *result = OnDisconnected(); return TRUE;
    case WM_HELP: *result = TRUE; return TRUE;  // help by F1 goes to the help command
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The interval is committed when the slider is let go, not at each step of the drag, so
        // one drag gives one commit. A slider without a notify id is left to the base class.
        if (header && header->code == NM_RELEASEDCAPTURE) {
            const int notifyId = IntervalNotifyIdOfSlider(static_cast<int>(header->idFrom));
            for (const IntervalPair& pair : kIntervalPairs)
                if (pair.slider == static_cast<int>(header->idFrom) && notifyId != 0)
                    if (CKVSEdit* edit = IntervalEdit(pair.edit)) edit->CommitValue();
            if (notifyId != 0) {
                *result = 0;
                return TRUE;
            }
        }
        break;
    }
    default: break;
    }
    return CFormView::OnWndMsg(msg, wParam, lParam, result);
}

// --- Controls -------------------------------------------------------------------

CKVSEdit* CKVHeronView::IntervalEdit(int editId) {
    // Maps a control id to its member, with nullptr for any other id; callers have to check for
    // that.
    switch (editId) {
    case 1352: return &m_windAveragingEdit;
    case 1353: return &m_windIntervalEdit;
    case 1357: return &m_ptuEdit;
    case 1114: return &m_rainEdit;
    case 1118: return &m_analogEdit;
    default: return nullptr;
    }
}

CKVSlider* CKVHeronView::IntervalSlider(int sliderId) {
    switch (sliderId) {
    case 1449: return &m_windAveragingSlider;
    case 1446: return &m_windIntervalSlider;
    case 1444: return &m_ptuSlider;
    case 1442: return &m_rainSlider;
    case 1440: return &m_analogSlider;
    default: return nullptr;
    }
}

void CKVHeronView::EnablePair(int sliderId, int editId, bool enable) {
    for (int id : {sliderId, editId})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable ? TRUE : FALSE);
}

void CKVHeronView::SetAllIntervalControls(bool enable) {
    for (int id : kIntervalControls)
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable ? TRUE : FALSE);
}

void CKVHeronView::SetText(int id, const std::string& text) {
    CWnd* control = GetDlgItem(id);
    // The text is compared first, so that the frequent updates of unchanged values do not set the
    // text and repaint the control again.
    if (control && control->GetWindowText() != text) control->SetWindowText(text);
}

void CKVHeronView::ApplyTexts(const std::vector<StaticText>& texts) {
    for (const StaticText& t : texts) SetText(t.id, t.text);
}

void CKVHeronView::ClearValues() {
    for (int id : kClearValueStatics) SetText(id, "");
}

// --- Layout -----------------------------------------------------------------------

CRect CKVHeronView::ControlRect(int id) const {
    // GetWindowRect gives screen coordinates, but MoveWindow on a child control expects those of
    // the parent's client area, hence the conversion. An id without a control gives the rectangle
    // as constructed.
    CRect rect;
    if (CWnd* control = GetDlgItem(id)) {
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

// Moves a control by (dx, dy) in the view's client coordinates and makes it
// `grow` pixels wider.
void CKVHeronView::MoveControl(int id, int dx, int dy, int grow) {
    CWnd* control = GetDlgItem(id);
    if (!control) return;
    const CRect rect = ControlRect(id);
    // A negative grow narrows the control; OnViewTimingControls uses this when the timing column
    // goes away.
    control->MoveWindow(rect.left + dx, rect.top + dy, rect.Width() + grow, rect.Height(), TRUE);
}

void CKVHeronView::ShowControl(int id, bool show) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The controls are moved relative to where they stand, so a code other than 0 must be passed
// exactly once per toggle; a repeat would shift them twice. m_panels must already hold the new
// state, because the box spans and the visibility are read from it.
void CKVHeronView::LayoutPanels(int changeCode) {
    const std::array<int, kFamilyCount> moves = PanelMoves(changeCode);
    for (int panel = 0; panel < kFamilyCount; ++panel) {
        const PanelControls& controls = kPanels[panel];
        if (moves[panel] != 0) {
            for (int id : controls.controls) MoveControl(id, 0, moves[panel]);
            for (int id : controls.intervalControls) MoveControl(id, 0, moves[panel]);
        }
        // Unlike the controls, the box is placed absolutely from the panel flags, so it cannot
        // drift. Its present width is kept, since OnViewTimingControls changes that width itself.
        if (CWnd* box = GetDlgItem(controls.groupBox)) {
            const CRect rect = ControlRect(controls.groupBox);
            const BoxSpan span = GroupBoxSpan(panel, m_panels);
            box->MoveWindow(kPanelBoxLeft, span.top, rect.Width(), span.bottom - span.top, TRUE);
        }
        const bool shown = m_panels.panel[panel];
        ShowControl(controls.closeButton, shown);
        for (int id : controls.controls) ShowControl(id, shown);
        // Interval controls need both their panel and the timing column. With the wind panel shown
        // and the column off, the wind values are visible but their sliders are not.
        for (int id : controls.intervalControls) ShowControl(id, shown && m_panels.timing);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CKVHeronView::CheckMenuItem(UINT id, bool checked) {
    CFrameWnd* frame = Frame();
    if (CMenu* menu = frame ? frame->GetMenu() : nullptr)
        menu->CheckMenuItem(id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void CKVHeronView::ResizeFrame(int width, int height) {
    CFrameWnd* frame = Frame();
    if (!frame) return;
    // SWP_NOMOVE makes the zero position ignored. RecalcLayout then fits the view to the new
    // frame, so that a following SetScrollSizesFromView measures the new size.
    frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    frame->RecalcLayout();
}

// Takes the scroll range from the view's present window size. For example, a view of 900 by 600
// with 20 and 50 taken off scrolls over 880 by 550. It must be called after the resize it is meant
// to reflect.
void CKVHeronView::SetScrollSizesFromView(int lessWidth, int lessHeight) {
    CRect rect;
    GetWindowRect(&rect);
    SetScrollSizes(MM_TEXT, CSize(rect.Width() - lessWidth, rect.Height() - lessHeight));
}

void CKVHeronView::OnViewWind() { TogglePanel(kWindFamily); }
void CKVHeronView::OnViewPtu() { TogglePanel(kPtuFamily); }
void CKVHeronView::OnViewPrecipitation() { TogglePanel(kRainFamily); }
void CKVHeronView::OnViewAnalogInputs() { TogglePanel(kAnalogFamily); }

void CKVHeronView::TogglePanel(int panel) {
    const PanelToggle& toggle = kPanelToggles[panel];
    const bool shown = !m_panels.panel[panel];
    // The flag changes before any layout, because LayoutPanels reads it. The change in height is
    // then signed: a heightChange of 150 adds 150 pixels when the panel appears and takes 150 off
    // when it goes.
    m_panels.panel[panel] = shown;
    const int change = shown ? toggle.heightChange : -toggle.heightChange;
    const bool movesOthers = panel != kAnalogFamily;
    if (movesOthers) LayoutPanels(shown ? toggle.shownCode : toggle.hiddenCode);

    CheckMenuItem(static_cast<UINT>(toggle.command), shown);
    WriteProfileString(kSettingsSection, toggle.setting, shown ? "Enabled" : "Disabled");
    CFrameWnd* frame = Frame();
    // A maximized frame keeps its size and scroll sizes; only the panels inside it are rearranged.
    if (frame && !frame->IsZoomed()) {
        if (panel == kWindFamily) {
            // The view grows or shrinks first, and takes its scroll sizes from it.
            CRect view;
            GetWindowRect(&view);
            SetWindowPos(nullptr, 0, 0, view.Width(), view.Height() + change, SWP_NOMOVE | SWP_NOZORDER);
            // For a hidden wind panel these sizes stay in force, as the later call is skipped.
            // With a view of 900 by 600 and a change of -150, the view becomes 900 by 450 and the
            // scroll sizes 885 by 408. For a shown one the later call replaces them.
            SetScrollSizesFromView(shown ? 30 : 15, 42);
        }
        CRect rect;
        frame->GetWindowRect(&rect);
        ResizeFrame(rect.Width(), rect.Height() + change);
        if (panel != kWindFamily || shown) SetScrollSizesFromView(kScrollLessWidth, kScrollLessHeight);
    }
    // The analog panel moves no other panel, so it needs no change code, and its layout waits
    // until the frame has its new height.
    if (!movesOthers) LayoutPanels(0);
}

void CKVHeronView::OnViewTimingControls() {
    m_panels.timing = !m_panels.timing;
    const bool shown = m_panels.timing;
    WriteProfileString(kSettingsSection, kTimingSetting, shown ? "Enabled" : "Disabled");
    // The boxes widen or narrow by the column's width and the close buttons move along with their
    // right edge. These steps are relative too, so each toggle has to undo the one before it; they
    // also run in a maximized frame.
    const int widen = shown ? kTimingColumnWidth : -kTimingColumnWidth;
    for (const PanelControls& panel : kPanels) {
        MoveControl(panel.groupBox, 0, 0, widen);
        MoveControl(panel.closeButton, widen, 0);
    }
    CheckMenuItem(static_cast<UINT>(kTimingToggleCommand), shown);
    CFrameWnd* frame = Frame();
    if (frame && !frame->IsZoomed()) {
        CRect rect;
        frame->GetWindowRect(&rect);
        // The width is one of two fixed values, so a width the user has dragged is replaced, while
        // the height is kept.
        ResizeFrame(shown ? kFrameWidthWithTiming : kFrameWidthWithoutTiming, rect.Height());
        SetScrollSizesFromView(kScrollLessWidth, kScrollLessHeight);
    }
    // Code 0 moves nothing; the call is made for the visibility of the interval controls, which
    // depends on the timing flag.
    LayoutPanels(0);
}

// The double-click is not passed on to the form view: the view has no other
// use for it, and the platform's default handling of a double-click on a
// plain window delivers it again as a button press.
void CKVHeronView::OnLButtonDblClk(UINT /*flags*/, CPoint point) {
    std::array<BoxRect, kFamilyCount> boxes{};
    for (int panel = 0; panel < kFamilyCount; ++panel) {
        const CRect rect = ControlRect(kPanels[panel].groupBox);
        boxes[panel] = {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
                        static_cast<int>(rect.bottom)};
    }
    const int panel = PanelAtPoint(boxes, point.x, point.y);
    // A negative index means that the point lies in no box. LayoutPanels resizes the group box of
    // a hidden panel but does not hide it for that, so a double-click there brings the panel back.
    if (panel >= 0) TogglePanel(panel);
}
