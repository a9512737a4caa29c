// CView: the frame's client window showing a document, a child CWnd of the
// frame; CScrollView: a view with scroll bars over a content of a set size;
// CFormView: a scroll view made from a dialog template of the program's
// resources (CWnd::CreateDlg), with its controls. A view is first in the
// command route: its own command map, then its document's.
#pragma once

#include "platform/gui/docview.h"
#include "platform/wnd.h"

class QScrollBar;

namespace plat {

class CDC;
class CDocument;
class CFrameWnd;

enum : int { MM_TEXT = 1 };

class CView : public CWnd, public CCmdTarget {
public:
    CView();
    ~CView() override;

    using CWnd::Create;
    // Creates the view as a child of `parent` (the frame) and joins it to
    // the context's document.
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext* context);
    virtual void OnInitialUpdate();
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
    // Draws the view (WM_PAINT: OnPrepareDC, then OnDraw).
    virtual void OnDraw(CDC* dc);
    virtual void OnPrepareDC(CDC* dc);

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly = false) override;

    CDocument* GetDocument() const { return m_document; }
    CFrameWnd* GetParentFrame() const;

    // Views made by a frame's create context delete themselves when destroyed.
    bool m_bAutoDelete = false;

protected:
    void OnPaint() override;
    // Commands of the view's own controls go to its command route.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    void JoinDocument(CCreateContext* context);

    CDocument* m_document = nullptr;

    friend class CDocument;
};

// A view whose content has a total size: scroll bars appear on the sides
// where the view is smaller, and scrolling moves the child windows (and the
// origin of OnDraw's drawing context) by the scroll position.
class CScrollView : public CView {
public:
    CScrollView();
    void SetScrollSizes(int mapMode, SIZE total);
    CSize GetTotalSize() const { return m_total; }
    CPoint GetScrollPosition() const { return m_pos; }
    void ScrollToPosition(POINT pos);
    // Sizes the parent frame so that the view's client area is the total
    // size; with shrinkOnly a side only becomes smaller.
    void ResizeParentToFit(BOOL shrinkOnly = TRUE);
    // SB_HORZ or SB_VERT: FALSE hides that bar and keeps it hidden (the view
    // then does not scroll that way); TRUE gives it back to the rule above.
    void ShowScrollBar(UINT bar, BOOL show = TRUE);

    void OnPrepareDC(CDC* dc) override;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

private:
    void UpdateBars();
    CSize m_total;
    CPoint m_pos;
    bool m_hBarHidden = false;  // ShowScrollBar(SB_HORZ, FALSE)
    bool m_vBarHidden = false;
    QScrollBar* m_hBar = nullptr;  // plain widgets inside the view's widget
    QScrollBar* m_vBar = nullptr;
};

// A view from dialog template `templateId`, whose style must be WS_CHILD;
// its size is the view's total size. Keys go through the frame's
// accelerators, then the dialog keys (Tab moves between the controls).
class CFormView : public CScrollView {
public:
    explicit CFormView(UINT templateId) : m_templateId(templateId) {}
    UINT GetTemplateId() const { return m_templateId; }

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext* context) override;
    // Fills the controls (UpdateData(FALSE)), then the base update.
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(Msg* msg) override;

protected:
    // The focus goes on to the first control with a tab stop.
    void OnSetFocus(CWnd* oldWnd) override;

private:
    UINT m_templateId;
};

}  // namespace plat
