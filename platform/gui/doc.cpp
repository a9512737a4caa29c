/*
 * Ties a document to its views and, through a document template, to a frame window.
 * OpenDocumentFile drives it: make or reuse the document, make or reuse the frame, fill the
 * document, then call the frame's InitialUpdateFrame. The template keeps one document and one
 * frame for later calls.
 */
#include "platform/gui/doc.h"

#include <algorithm>

#include "platform/gui/app.h"
#include "platform/gui/app_resources.h"
#include "platform/gui/frame.h"
#include "platform/gui/view.h"
#include "platform/msgbox.h"
#include "platform/regular_file.h"

namespace plat {

// Views can outlive the document, so their back pointers are cleared.
CDocument::~CDocument() {
    for (CView* v : m_views) v->m_document = nullptr;
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    m_modified = false;
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const std::string& path) {
    // Tested before DeleteContents(), so a path that cannot be read leaves the current contents
    // alone.
    if (!IsReadableRegularFile(path)) {
        AfxMessageBox("Failed to open document.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    DeleteContents();
    CArchive archive(false);
    Serialize(archive);
    m_modified = false;
    return TRUE;
}

void CDocument::AddView(CView* view) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
    view->m_document = this;
}

void CDocument::RemoveView(CView* view) { std::erase(m_views, view); }

// Returns one part of a string split at line breaks. With A\nBC\nD and index 1, start moves from 0
// to 2 and the result is BC. For the last part find() gives npos, and substr() clips the huge
// length.
BOOL CDocTemplate::GetDocString(std::string& out, DocStringIndex index) const {
    const std::string text = LoadStringResource(m_resourceId);
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos) {
            out.clear();
            return FALSE;
        }
        ++start;
    }
    out = text.substr(start, text.find('\n', start) - start);
    return TRUE;
}

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, std::function<CDocument*()> newDocument,
                                       std::function<CFrameWnd*()> newFrame, std::function<CView*()> newView)
    : CDocTemplate(resourceId),
      m_newDocument(std::move(newDocument)),
      m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView)) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    // The handle is tested, not m_frame, because an auto-deleting frame leaves that pointer
    // dangling once its window is gone.
    if (IsWindow(m_frameHandle)) m_frame->DestroyWindow();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const std::string* path, BOOL makeVisible) {
    bool created = false;
    if (!m_document) {
        m_document.reset(m_newDocument());
        if (!m_document) return nullptr;
        created = true;
    }
    bool newFrame = false;
    if (!IsWindow(m_frameHandle)) {
        CCreateContext context{m_newView, m_document.get(), this};
        m_frame = m_newFrame();
        if (!m_frame) return nullptr;
        m_frame->m_bAutoDelete = true;
        const bool ok = m_frame->LoadFrame(m_resourceId, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context);
        m_frameHandle = ok ? m_frame->GetSafeHwnd() : HWND_NONE;
        if (!ok) {
            m_frame = nullptr;  // it deleted itself
            // A document from an earlier call is kept.
            if (created) m_document.reset();
            return nullptr;
        }
        newFrame = true;
        if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd) app->m_pMainWnd = m_frame;
    }
    const BOOL ok = path ? m_document->OnOpenDocument(*path) : m_document->OnNewDocument();
    if (!ok) {
        // A frame that was open before this call stays.
        if (newFrame) m_frame->DestroyWindow();
        return nullptr;
    }
    m_document->SetPathName(path ? *path : std::string());
    m_frame->InitialUpdateFrame(m_document.get(), makeVisible);
    return m_document.get();
}

}  // namespace plat
