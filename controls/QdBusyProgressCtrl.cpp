/*
 * Animates and paints a row of blocks, with a worker thread stepping the state and the GUI thread
 * drawing it. Start launches Animate, which calls StepIt at intervals until Stop sets the event
 * and joins the thread. A step changes m_state under m_lock and invalidates the window; OnPaint
 * then copies the state, draws into a memory bitmap and blits the result. The lock is not
 * recursive, so methods release it before calling others that take it. Layout and drawing objects
 * are not touched by the worker.
 */
#include "controls/QdBusyProgressCtrl.h"

using namespace plat;

namespace {
CRect ToCRect(const PixelRect& r) { return CRect(r.left, r.top, r.right, r.bottom); }

// The private messages WM_USER + n.
enum : UINT {
    // The values count up from here, so the order is the message interface: kMsgSetPos is WM_USER
    // + 2 and kMsgUseSysColour WM_USER + 20. Inserting one in the middle renumbers those after it.
    kMsgSetNumBlocks = WM_USER + 1,
    kMsgSetPos,
    kMsgSetGap,
    kMsgSetInterval,
    kMsgSetRange,
    kMsgSetMode,
    kMsgStart,
    kMsgStop,
    kMsgStepIt,
    kMsgSetBusyType,
    kMsgSetFillType,
    kMsgSetFillSteps,
    kMsgSetBackColour,
    kMsgSetBlockColour,
    kMsgSetBlockBorderColour,
    kMsgSetHighlightColour,
    kMsgSetHighlightBorderColour,
    kMsgRecalcLayout,
    kMsgResetPosition,
    kMsgUseSysColour,
};
}  // namespace

CQdBusyProgressCtrl::CQdBusyProgressCtrl(int blocks, int position)
    : m_state(MakeBusyState(blocks, position)), m_backColour(GetSysColor(COLOR_BTNFACE)) {}

CQdBusyProgressCtrl::~CQdBusyProgressCtrl() {
    // The thread works on this object, so it has to end before any member goes.
    Stop();
    ReleaseMemory();
}

BOOL CQdBusyProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
    if (!CreateEx(0, "STATIC", "BusyProgressCtrl", style | WS_CHILD, rect, parent, id)) return FALSE;
    RecalcLayout();
    return TRUE;
}

void CQdBusyProgressCtrl::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    RecalcLayout();
}

void CQdBusyProgressCtrl::RecalcLayout() {
    // Fetched here just while no size is stored; OnSize keeps it current, so a new block count or
    // gap reuses it.
    if (m_client.IsRectEmpty() && m_hWnd) GetClientRect(&m_client);
    std::lock_guard lock(m_lock);
    m_layout = BusyRecalcLayout(m_client.Width(), m_client.Height(), m_state.blocks, m_layout.gap);
}

BusyState CQdBusyProgressCtrl::State() const {
    std::lock_guard lock(m_lock);
    return m_state;
}

void CQdBusyProgressCtrl::Repaint() {
    if (m_hWnd) Invalidate();
}

void CQdBusyProgressCtrl::SetPos(int position) {
    {
        std::lock_guard lock(m_lock);
        m_state.position = position;
    }
    Repaint();
}

void CQdBusyProgressCtrl::SetMode(int mode) {
    // Before the lock is taken: Stop waits for the thread, and the thread may be waiting for this
    // lock in StepIt, so holding it here could block both for good. The animation stays stopped
    // until Start is called again.
    Stop();
    std::lock_guard lock(m_lock);
    BusySetMode(m_state, mode);
}

void CQdBusyProgressCtrl::SetBusyType(int type) {
    std::lock_guard lock(m_lock);
    BusySetBusyType(m_state, type);
}

void CQdBusyProgressCtrl::SetFillType(int type) {
    std::lock_guard lock(m_lock);
    BusySetFillType(m_state, type);
}

void CQdBusyProgressCtrl::SetFillSteps(int subSteps) {
    std::lock_guard lock(m_lock);
    BusySetFillSteps(m_state, subSteps);
}

void CQdBusyProgressCtrl::ResetPosition() {
    std::lock_guard lock(m_lock);
    BusyResetPosition(m_state);
}

void CQdBusyProgressCtrl::SetRange(int lower, int upper) {
    std::lock_guard lock(m_lock);
    m_state.lower = lower;
    m_state.upper = upper;
}

void CQdBusyProgressCtrl::SetNumBlocks(int blocks) {
    {
        // The inner braces release the lock before RecalcLayout, which takes it itself.
        std::lock_guard lock(m_lock);
        m_state.blocks = blocks;
    }
    RecalcLayout();
}

void CQdBusyProgressCtrl::SetGap(int gap) {
    m_layout.gap = gap;
    RecalcLayout();
}

void CQdBusyProgressCtrl::StepIt() {
    {
        std::lock_guard lock(m_lock);
        BusyStep(m_state);
    }
    Repaint();  // from the animation thread too: Invalidate may be called from any thread
}

void CQdBusyProgressCtrl::Start() {
    if (State().mode != kBusyMode) return;
    // Ends an earlier thread, so that two never step the same state. Stop leaves the event set,
    // which is why it is reset afterwards; otherwise the new thread would leave its loop at once.
    Stop();
    m_stop.Reset();
    m_running = true;  // before the thread steps, so that a Stop right away ends it
    m_worker = std::make_unique<Thread>();
    m_worker->Start([this] { Animate(); });
}

void CQdBusyProgressCtrl::Animate() {
    while (!m_stop.IsSet()) {
        StepIt();
        // Waiting on the event instead of sleeping lets Stop cut the pause short. The interval is
        // read anew each round, so a change counts from the next wait; 250 gives about four steps
        // a second.
        WaitFor(m_stop, m_interval);
    }
    m_running = false;
}

void CQdBusyProgressCtrl::Stop() {
    m_stop.Set();
    if (m_worker) {
        // Not to be called from the animation thread, which would wait for itself.
        m_worker->Join();
        m_worker.reset();
    }
    m_running = false;
}

void CQdBusyProgressCtrl::UseSysColour(bool use) {
    m_sysBackground = use;
    if (use) m_backColour = GetSysColor(COLOR_BTNFACE);
    Repaint();
}

void CQdBusyProgressCtrl::DrawBackground(CDC& dc, const CRect& client) { dc.FillSolidRect(&client, m_backColour); }

void CQdBusyProgressCtrl::DrawBlock(CDC& dc, const CRect& block) { dc.Rectangle(&block); }

void CQdBusyProgressCtrl::DrawBusyBlock(CDC& dc, const CRect& block) {
    CPen pen(PS_SOLID, 0, m_highlightBorderColour);
    CBrush brush(m_highlightColour);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Rectangle(&block);
    // The previous pen and brush return before the local ones are destroyed, and the next plain
    // block is drawn with them.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

void CQdBusyProgressCtrl::DrawPartialBlock(CDC& dc, const CRect& filled) { dc.FillSolidRect(&filled, m_highlightColour); }

void CQdBusyProgressCtrl::OnPaint() {
    // Constructed before the test for an empty size, because it validates the update region;
    // without it the same paint message would keep coming.
    CPaintDC dc(this);
    if (m_client.IsRectEmpty()) return;
    if (!m_memReady) {
        m_memDC.CreateCompatibleDC(&dc);
        // Compatible with the window's context, not the memory one: a new memory context holds a
        // monochrome bitmap and would yield another.
        m_memBitmap.CreateCompatibleBitmap(&dc, m_client.Width(), m_client.Height());
        m_oldBitmap = m_memDC.SelectObject(&m_memBitmap);
        m_memReady = true;
    }
    // Drawing from a copy keeps the lock short, so a slow paint does not hold up the animation.
    const BusyState state = State();
    DrawBackground(m_memDC, m_client);
    CPen pen(PS_SOLID, 0, m_blockBorderColour);
    CBrush brush(m_blockColour);
    CPen* oldPen = m_memDC.SelectObject(&pen);
    CBrush* oldBrush = m_memDC.SelectObject(&brush);
    for (const BusyBlockLook& look : BusyBlockLooks(state, m_layout)) {
        if (look.highlighted) DrawBusyBlock(m_memDC, ToCRect(look.rect));
        else DrawBlock(m_memDC, ToCRect(look.rect));
        // Drawn last, as it lies over the block just painted.
        if (look.partial.Width() > 0) DrawPartialBlock(m_memDC, ToCRect(look.partial));
    }
    m_memDC.SelectObject(oldPen);
    m_memDC.SelectObject(oldBrush);
    dc.BitBlt(0, 0, m_client.Width(), m_client.Height(), &m_memDC, 0, 0, SRCCOPY);
}

BOOL CQdBusyProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }  // the paint covers the whole client area

void CQdBusyProgressCtrl::ReleaseMemory() {
    if (!m_memReady) return;
    // The bitmap must be out of the context before it can be deleted. The ready flag makes a
    // second call, as from the destructor after OnDestroy, do nothing.
    m_memDC.SelectObject(m_oldBitmap);
    m_memDC.DeleteDC();
    m_memBitmap.DeleteObject();
    m_oldBitmap = nullptr;
    m_memReady = false;
}

void CQdBusyProgressCtrl::OnSize(UINT type, int cx, int cy) {
    CStatic::OnSize(type, cx, cy);
    GetClientRect(&m_client);
    // The bitmap has the old size; dropping it makes the next paint create one that fits.
    ReleaseMemory();
}

void CQdBusyProgressCtrl::OnSysColorChange() {
    CStatic::OnSysColorChange();
    if (m_sysBackground) {
        m_backColour = GetSysColor(COLOR_BTNFACE);
        Repaint();
    }
}

void CQdBusyProgressCtrl::OnDestroy() {
    // Ended while the window still exists, since each step invalidates it.
    Stop();
    ReleaseMemory();
    CStatic::OnDestroy();
}

BOOL CQdBusyProgressCtrl::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // One wParam is read as a number or a colour, depending on the message. The colour setters
    // just store their value, so a repaint is added here, while SetPos, StepIt and UseSysColour
    // repaint by themselves.
    const int arg = static_cast<int>(wParam);
    const COLORREF colour = static_cast<COLORREF>(wParam);
    switch (msg) {
    case kMsgSetNumBlocks: SetNumBlocks(arg); Repaint(); break;
    case kMsgSetPos: SetPos(arg); break;
    case kMsgSetGap: SetGap(arg); Repaint(); break;
    case kMsgSetInterval: SetInterval(arg); break;
    case kMsgSetRange: SetRange(arg, static_cast<int>(lParam)); break;
    case kMsgSetMode: SetMode(arg); break;
    case kMsgStart: Start(); break;
    case kMsgStop: Stop(); break;
    case kMsgStepIt: StepIt(); break;
    case kMsgSetBusyType: SetBusyType(arg); break;
    case kMsgSetFillType: SetFillType(arg); break;
    case kMsgSetFillSteps: SetFillSteps(arg); break;
    case kMsgSetBackColour: SetBackColour(colour); Repaint(); break;
    case kMsgSetBlockColour: SetBlockColour(colour); Repaint(); break;
    case kMsgSetBlockBorderColour: SetBlockBorderColour(colour); Repaint(); break;
    case kMsgSetHighlightColour: SetHighlightColour(colour); Repaint(); break;
    case kMsgSetHighlightBorderColour: SetHighlightBorderColour(colour); Repaint(); break;
    case kMsgRecalcLayout: RecalcLayout(); break;
    case kMsgResetPosition: ResetPosition(); break;
    case kMsgUseSysColour: UseSysColour(wParam != 0); break;
    default: return CStatic::OnWndMsg(msg, wParam, lParam, result);
    }
    *result = 0;
    return TRUE;
}
