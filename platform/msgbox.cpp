/*
 * Decides who answers a message box and keeps posted boxes from piling up. MessageBox asks in a
 * fixed order: a closer that is already closed, the installed script, the presenter, and last
 * stderr with the first button as the answer. Posted boxes share one entry per kind in
 * PostedKinds: the post functions write the text there and queue a task, which reads the entry
 * when it runs and shows the box through AfxMessageBox. The map has no lock and belongs to the GUI
 * thread.
 */
#include "platform/msgbox.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "platform/message.h"

namespace plat {

namespace {
MessageBoxScript* g_script = nullptr;
MessageBoxPresenter g_presenter;
std::string& Title() {
    static std::string title;
    return title;
}

// The mask drops the icon and default-button bits, so MB_YESNO | MB_ICONQUESTION still gives
// IDYES.
int FirstButton(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}
}  // namespace

MessageBoxScript::MessageBoxScript() { g_script = this; }

MessageBoxScript::~MessageBoxScript() {
    // A script built later has taken the place over; the end of an older one must not remove it.
    if (g_script == this) g_script = nullptr;
}

void MessageBoxCloser::Close() {
    m_closed = true;
    // The action is taken out before it runs, so a second Close, even from within the action, does
    // not run it again.
    if (m_close) std::exchange(m_close, {})();
}

int ClosedBoxAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
    case MB_ABORTRETRYIGNORE:
        return IDNO;
    default:
        return IDOK;
    }
}

int MessageBoxScript::Take(const std::string& text, const std::string& caption, UINT type, MessageBoxCloser* closer) {
    Scripted scripted{FirstButton(type), {}};
    if (!m_answers.empty()) {
        scripted = std::move(m_answers.front());
        m_answers.pop_front();
    }
    // An index, not a reference: boxes shown from inside the modal loop append to m_shown and may
    // move its elements.
    const size_t index = m_shown.size();
    m_shown.push_back(ShownBox{text, caption, type, scripted.result});
    if (scripted.ready) {
        bool closed = false;
        if (closer) closer->SetCloseAction([&closed] { closed = true; });
        RunModalLoop([&] { return !closed && !scripted.ready(); });
        // The action refers to the local `closed`, so it must be gone before this function
        // returns.
        if (closer) closer->SetCloseAction({});
        if (closed) {
            m_shown[index].closed = true;
            m_shown[index].answer = ClosedBoxAnswer(type);
        }
    }
    return m_shown[index].answer;
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type, MessageBoxCloser* closer) {
    if (closer && closer->IsClosed()) return ClosedBoxAnswer(type);
    if (g_script) {
        // Let sends from other threads through, as a shown box would.
        HandleSentMessages();
        return g_script->Take(text, caption, type, closer);
    }
    if (g_presenter) return g_presenter(owner, text, caption, type, closer);
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return FirstButton(type);
}

int AfxMessageBox(const std::string& text, UINT type, MessageBoxCloser* closer) {
    return MessageBox(HWND_NONE, text, Title(), type, closer);
}

namespace {

// The posted boxes of one kind (GUI thread only): the text of the box that
// is posted or stands, and the closer of the one that stands.
struct PostedKind {
    std::string text;
    UINT type = 0;
    bool posted = false;                  // a task that shows `text` is on its way
    MessageBoxCloser* standing = nullptr;  // the box that stands, when it is this kind's latest
};

std::map<std::string, PostedKind>& PostedKinds() {
    static std::map<std::string, PostedKind> kinds;
    return kinds;
}

// The task's hold on its kind: a task that is dropped unrun frees it.
class PostedShow {
public:
    explicit PostedShow(std::string kind) : m_kind(std::move(kind)) {}
    ~PostedShow() {
        if (!m_ran) PostedKinds()[m_kind].posted = false;
    }
    PostedShow(const PostedShow&) = delete;
    PostedShow& operator=(const PostedShow&) = delete;
    void Run() {
        // From here the destructor leaves `posted` alone: by then it may belong to a newer task.
        m_ran = true;
        PostedKind& kind = PostedKinds()[m_kind];
        kind.posted = false;
        // Copied, since PostNoticeBox may write the next text into the entry while this box
        // stands.
        const std::string text = kind.text;
        const UINT type = kind.type;
        MessageBoxCloser closer;
        kind.standing = &closer;
        AfxMessageBox(text, type, &closer);
        // The map's nodes stay where they are: the reference still holds.
        PostedKind& after = PostedKinds()[m_kind];
        // False when PostNoticeBox closed this box: the entry then holds the newer notice's text,
        // which must stay.
        if (after.standing == &closer) {
            after.standing = nullptr;
            if (!after.posted) after.text.clear();
        }
    }

private:
    std::string m_kind;
    bool m_ran = false;
};

void PostShow(const std::string& kind) {
    PostedKinds()[kind].posted = true;
    auto show = std::make_shared<PostedShow>(kind);
    PostTask([show] { show->Run(); });
}

}  // namespace

bool PostMessageBoxOnce(const std::string& kind, const std::string& text, UINT type) {
    PostedKind& k = PostedKinds()[kind];
    if (k.posted || k.standing) return false;
    k.text = text;
    k.type = type;
    PostShow(kind);
    return true;
}

void PostNoticeBox(const std::string& kind, const std::string& text, UINT type) {
    PostedKind& k = PostedKinds()[kind];
    if ((k.posted || k.standing) && k.text == text) return;
    if (MessageBoxCloser* standing = std::exchange(k.standing, nullptr)) standing->Close();
    k.text = text;
    k.type = type;
    // A task still on its way picks up the new text: "A" and then "B", both posted before it runs,
    // give one box with "B".
    if (!k.posted) PostShow(kind);
}

std::string PostedBoxText(const std::string& kind) {
    const auto found = PostedKinds().find(kind);
    // A dropped task leaves its text in the entry, so the flags decide, not the text.
    if (found == PostedKinds().end() || (!found->second.posted && !found->second.standing)) return {};
    return found->second.text;
}

void SetAppTitle(const std::string& title) { Title() = title; }
const std::string& GetAppTitle() { return Title(); }

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { g_presenter = std::move(presenter); }

}  // namespace plat
