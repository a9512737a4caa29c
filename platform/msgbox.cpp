#include "platform/msgbox.h"

#include <cstdio>

#include "platform/message.h"

namespace plat {

namespace {
MessageBoxScript* g_script = nullptr;
MessageBoxPresenter g_presenter;
std::string& Title() {
    static std::string title;
    return title;
}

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
    if (g_script == this) g_script = nullptr;
}

int MessageBoxScript::Take(const std::string& text, const std::string& caption, UINT type) {
    Scripted scripted{FirstButton(type), {}};
    if (!m_answers.empty()) {
        scripted = std::move(m_answers.front());
        m_answers.pop_front();
    }
    const size_t index = m_shown.size();
    m_shown.push_back(ShownBox{text, caption, type, scripted.result});
    if (scripted.ready) RunModalLoop([&] { return !scripted.ready(); });
    return m_shown[index].answer;
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    if (g_script) {
        // Let sends from other threads through, as a shown box would.
        HandleSentMessages();
        return g_script->Take(text, caption, type);
    }
    if (g_presenter) return g_presenter(owner, text, caption, type);
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return FirstButton(type);
}

int AfxMessageBox(const std::string& text, UINT type) { return MessageBox(HWND_NONE, text, Title(), type); }

void SetAppTitle(const std::string& title) { Title() = title; }
const std::string& GetAppTitle() { return Title(); }

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { g_presenter = std::move(presenter); }

}  // namespace plat
