// CView: the frame's client window showing a document; CFormView: a view
// laid out from a dialog template, with scroll sizes. A view is first in
// the command route: its own command map, then its document's.
#pragma once

#include <QSize>

#include "platform/gui/docview.h"
#include "platform/wnd.h"

class QWidget;
class QScrollArea;
class QPainter;

namespace plat {

class CDocument;
class CFrameWnd;
struct FrameCreateStruct;

enum : int { MM_TEXT = 1 };

class CView : public CWnd, public CCmdTarget {
public:
    CView();
    ~CView() override;

    // Creates the view inside the frame's client area.
    virtual BOOL CreateInFrame(CFrameWnd* frame, CDocument* doc);
    virtual void OnInitialUpdate();
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
    // Draws the view; the widget's paint event calls it.
    virtual void OnDraw(QPainter& painter);

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly = false) override;

    CDocument* GetDocument() const { return m_document; }
    CFrameWnd* GetParentFrame() const { return m_frame; }
    QWidget* Widget() const { return m_widget; }
    BOOL DestroyWindow() override;

    // Views made by a frame's create context delete themselves when destroyed.
    bool m_bAutoDelete = false;

protected:
    // Makes the view's widget inside `parent`; the base makes a plain
    // widget that paints through OnDraw.
    virtual QWidget* CreateWidget(QWidget* parent);
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override;

    CDocument* m_document = nullptr;
    CFrameWnd* m_frame = nullptr;
    QWidget* m_widget = nullptr;

    friend class CDocument;
};

// A view with scroll bars over a content area of a set size.
class CScrollView : public CView {
public:
    void SetScrollSizes(int mapMode, QSize total);
    QSize GetTotalSize() const { return m_total; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    // The widget inside the scroll area where the content lies.
    QWidget* Content() const { return m_content; }
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QSize m_total;
};

class CFormView : public CScrollView {
public:
    explicit CFormView(UINT templateId) : m_templateId(templateId) {}
    UINT GetTemplateId() const { return m_templateId; }

private:
    UINT m_templateId;
};

}  // namespace plat
