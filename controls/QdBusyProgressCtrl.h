// CQdBusyProgressCtrl: a horizontal row of equal blocks. In busy mode a
// thread of its own moves a highlighted block (fill type 1) or a highlighted
// run (fill type 2) back and forth (bounce), round (wrap) or round backwards
// (reverse wrap), to show that an operation of open length goes on; in
// progress mode the highlighted part grows with a position within a range.
// It paints through a memory bitmap.
//
//   CQdBusyProgressCtrl busy(10, 0);   // bound to a static of a dialog, or Create
//   busy.SetMode(kBusyMode); busy.SetInterval(250); busy.SetBusyType(kBusyWrap);
//   busy.Start(); ... busy.Stop();
//
// Threads: the animation thread steps the state and invalidates the window;
// the GUI thread paints and runs every other operation. The state (position,
// direction, mode, range, types) is one BusyState under a lock, so a paint
// never sees half a step. Stop, SetMode, the destruction of the window and
// of the object end the thread and wait for it (it waits on an event, so it
// ends at once) before anything goes. Every operation can also be asked for
// with WM_USER + n (see OnWndMsg). The rules are those of controls/busy_rules.h.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "controls/busy_rules.h"
#include "platform/gui/controls.h"
#include "platform/gui/gdi.h"
#include "platform/thread.h"

class CQdBusyProgressCtrl : public plat::CStatic {
public:
    CQdBusyProgressCtrl(int blocks = 10, int position = 0);
    ~CQdBusyProgressCtrl() override;

    // A "STATIC" window with the text "BusyProgressCtrl", then RecalcLayout.
    virtual plat::BOOL Create(plat::DWORD style, const plat::RECT& rect, plat::CWnd* parent, plat::UINT id,
                              void* context = nullptr);
    // Blocks of (client width - N x gap) / N by the client height, from the
    // stored client rectangle (the window's, when none is stored yet).
    void RecalcLayout();

    void SetPos(int position);  // repaints; -1 in busy mode, fill type 1, shows no block
    void SetInterval(int ms) { m_interval = ms; }
    // Stops the animation; takes kBusyMode or kProgressMode (progress: direction +1).
    void SetMode(int mode);
    void SetBusyType(int type);   // kBusyBounce, kBusyWrap, kBusyReverseWrap
    void SetFillType(int type);   // kFillSingleBlock, kFillRun (busy mode only)
    void ResetPosition();
    void StepIt();                // one animation step, then repaint
    void Start();                 // busy mode only: the animation thread
    void Stop();                  // ends the thread and waits for it
    bool IsRunning() const { return m_running; }
    void UseSysColour(bool use);  // the background follows the button-face colour
    void SetNumBlocks(int blocks);
    void SetGap(int gap);
    void SetRange(int lower, int upper);
    void SetFillSteps(int subSteps);
    void SetBackColour(plat::COLORREF c) { m_backColour = c; }
    void SetBlockColour(plat::COLORREF c) { m_blockColour = c; }
    void SetBlockBorderColour(plat::COLORREF c) { m_blockBorderColour = c; }
    void SetHighlightColour(plat::COLORREF c) { m_highlightColour = c; }
    void SetHighlightBorderColour(plat::COLORREF c) { m_highlightBorderColour = c; }

protected:
    // The drawing steps of a paint, on the memory context.
    virtual void DrawBackground(plat::CDC& dc, const plat::CRect& client);
    virtual void DrawBlock(plat::CDC& dc, const plat::CRect& block);          // current pen and brush
    virtual void DrawBusyBlock(plat::CDC& dc, const plat::CRect& block);      // highlight pen and brush
    virtual void DrawPartialBlock(plat::CDC& dc, const plat::CRect& filled);  // highlight fill

    void PreSubclassWindow() override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnPaint() override;
    plat::BOOL OnEraseBkgnd(plat::CDC* dc) override;
    void OnSize(plat::UINT type, int cx, int cy) override;
    void OnSysColorChange() override;
    void OnDestroy() override;

private:
    void Animate();
    void ReleaseMemory();
    void Repaint();
    BusyState State() const;

    mutable std::mutex m_lock;  // guards m_state between the GUI and the animation thread
    BusyState m_state;
    plat::CRect m_client;
    BusyLayout m_layout;
    std::unique_ptr<plat::Thread> m_worker;
    plat::Event m_stop{true, false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_interval{100};
    bool m_sysBackground = true;
    plat::COLORREF m_backColour;
    plat::COLORREF m_blockColour = plat::RGB(160, 189, 220);
    plat::COLORREF m_blockBorderColour = plat::RGB(50, 90, 135);
    plat::COLORREF m_highlightColour = plat::RGB(190, 220, 255);
    plat::COLORREF m_highlightBorderColour = plat::RGB(50, 90, 135);
    plat::CDC m_memDC;
    plat::CBitmap m_memBitmap;
    plat::CBitmap* m_oldBitmap = nullptr;
    bool m_memReady = false;
};
