// CDocument and the single-document template that joins a document, its
// frame and its view (the class library's CSingleDocTemplate): a new
// document makes the frame from the template's resources with the view in
// it, runs the view's initial update and shows nothing until the
// application shows its main window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/docview.h"
#include "platform/types.h"

namespace plat {

class CView;
class CFrameWnd;
class CArchive;

class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    ~CDocument() override;

    // A new, empty document; FALSE aborts the new document.
    virtual BOOL OnNewDocument();
    // Opens the file: TRUE when it can be read (Serialize reads nothing).
    virtual BOOL OnOpenDocument(const std::string& path);
    virtual void Serialize(CArchive& archive) { (void)archive; }
    virtual void DeleteContents() {}

    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& GetTitle() const { return m_strTitle; }
    void SetPathName(const std::string& path) { m_strPathName = path; }
    const std::string& GetPathName() const { return m_strPathName; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_modified = modified != FALSE; }
    BOOL IsModified() const { return m_modified; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& Views() const { return m_views; }

private:
    std::string m_strTitle;
    std::string m_strPathName;
    bool m_modified = false;
    std::vector<CView*> m_views;
};

// Reading and writing of a document: nothing of ours stores documents, so
// the archive only says which way it goes.
class CArchive {
public:
    explicit CArchive(bool storing) : m_storing(storing) {}
    BOOL IsStoring() const { return m_storing; }
    BOOL IsLoading() const { return !m_storing; }

private:
    bool m_storing;
};

class CDocTemplate {
public:
    virtual ~CDocTemplate() = default;
    virtual CDocument* OpenDocumentFile(const std::string* path, BOOL makeVisible = TRUE) = 0;
    // The document string of the resource: "title\ndoc name\n..." split at '\n'.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt };
    BOOL GetDocString(std::string& out, DocStringIndex index) const;
    UINT GetResourceId() const { return m_resourceId; }

protected:
    explicit CDocTemplate(UINT resourceId) : m_resourceId(resourceId) {}
    UINT m_resourceId;
};

// The class library's RUNTIME_CLASS: how the template makes each object.
template <typename T>
std::function<T*()> RuntimeClass() {
    return [] { return new T; };
}

class CSingleDocTemplate : public CDocTemplate {
public:
    CSingleDocTemplate(UINT resourceId, std::function<CDocument*()> newDocument,
                       std::function<CFrameWnd*()> newFrame, std::function<CView*()> newView);
    ~CSingleDocTemplate() override;

    // Without a path a new document, else the document of the file. The
    // first call makes the frame; later ones reuse it and its document.
    CDocument* OpenDocumentFile(const std::string* path, BOOL makeVisible = TRUE) override;
    CDocument* GetDocument() const { return m_document.get(); }
    CFrameWnd* GetFrame() const { return m_frame; }

private:
    std::function<CDocument*()> m_newDocument;
    std::function<CFrameWnd*()> m_newFrame;
    std::function<CView*()> m_newView;
    std::unique_ptr<CDocument> m_document;
    CFrameWnd* m_frame = nullptr;
    HWND m_frameHandle;
};

}  // namespace plat
