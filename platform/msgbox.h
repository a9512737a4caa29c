// Message boxes. Every box of the program goes through MessageBox: the
// windowed layer shows it as a dialog; tests install a script that answers
// it and records its text, caption and style.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// Shows a box with 8-bit text; returns IDOK, IDYES, IDNO, IDCANCEL, ...
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
// The class library's form: the caption is the application's title.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);

// The caption that AfxMessageBox uses (set by the application object).
void SetAppTitle(const std::string& title);
const std::string& GetAppTitle();

// How a box is shown; the windowed layer installs the display's.
using MessageBoxPresenter = std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// A record of the boxes shown while a script is installed, and the answers
// it gives. A box with no scripted answer gets its first button (IDOK for
// MB_OK and MB_OKCANCEL, IDYES for MB_YESNO and MB_YESNOCANCEL, ...).
struct ShownBox {
    std::string text;
    std::string caption;
    UINT type = 0;
    int answer = 0;
};

class MessageBoxScript {
public:
    MessageBoxScript();   // installs itself
    ~MessageBoxScript();  // removes itself
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    void Answer(int result) { m_answers.push_back({result, {}}); }
    // The next box stands, as a shown one does, in the modal loop (timers,
    // posts and hand-overs go on) until ready() holds, then gets the result.
    void AnswerWhen(std::function<bool()> ready, int result) { m_answers.push_back({result, std::move(ready)}); }
    const std::vector<ShownBox>& Shown() const { return m_shown; }
    void Clear() { m_shown.clear(); m_answers.clear(); }

private:
    friend int MessageBox(HWND, const std::string&, const std::string&, UINT);
    struct Scripted {
        int result;
        std::function<bool()> ready;  // empty: at once
    };
    int Take(const std::string& text, const std::string& caption, UINT type);
    std::deque<Scripted> m_answers;
    std::vector<ShownBox> m_shown;
};

}  // namespace plat
