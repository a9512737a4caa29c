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

// What lets the program take a box down before the user answers it (a
// notice that events have outrun). Close ends the box as if it were closed
// without a button (MB_OK: IDOK); a box not shown yet is not shown.
class MessageBoxCloser {
public:
    void Close();
    bool IsClosed() const { return m_closed; }
    // For the presenter while the box stands: what takes it down (empty: nothing stands).
    void SetCloseAction(std::function<void()> action) { m_close = std::move(action); }

private:
    bool m_closed = false;
    std::function<void()> m_close;
};

// Shows a box with 8-bit text; returns IDOK, IDYES, IDNO, IDCANCEL, ...
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
               MessageBoxCloser* closer = nullptr);
// The class library's form: the caption is the application's title.
int AfxMessageBox(const std::string& text, UINT type = MB_OK, MessageBoxCloser* closer = nullptr);

// Boxes posted to the message queue (PostTask) by code that must not wait
// for the user (a tick, the receive path), one box of a kind at a time; a
// box of a kind counts from its post until it has been answered or closed.
// A task that is dropped (the program ends) frees its kind.
// - PostMessageBoxOnce: while a box of the kind is posted or stands, another
//   one of it is not posted (the box told first stays; nothing stacks).
// - PostNoticeBox: a notice that the next one outruns goes: the box of the
//   kind that is posted or stands is taken down, and the new text shows in
//   its place. The text that is posted or stands already changes nothing.
// PostMessageBoxOnce returns whether it posted the box.
bool PostMessageBoxOnce(const std::string& kind, const std::string& text, UINT type);
void PostNoticeBox(const std::string& kind, const std::string& text, UINT type);
// The text of the kind's box that is posted or stands, "" for none.
std::string PostedBoxText(const std::string& kind);

// The answer of a box closed without a button (by its owner's end, the
// program's, a MessageBoxCloser): Cancel where it has one, else its only
// button, else No.
int ClosedBoxAnswer(UINT type);

// The caption that AfxMessageBox uses (set by the application object).
void SetAppTitle(const std::string& title);
const std::string& GetAppTitle();

// How a box is shown; the windowed layer installs the display's.
// It shows the box until the user answers it or the closer (when given) closes it.
using MessageBoxPresenter = std::function<int(HWND owner, const std::string& text, const std::string& caption,
                                              UINT type, MessageBoxCloser* closer)>;
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// A record of the boxes shown while a script is installed, and the answers
// it gives. A box with no scripted answer gets its first button (IDOK for
// MB_OK and MB_OKCANCEL, IDYES for MB_YESNO and MB_YESNOCANCEL, ...).
struct ShownBox {
    std::string text;
    std::string caption;
    UINT type = 0;
    int answer = 0;
    bool closed = false;  // the program took it down (MessageBoxCloser) before its answer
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
    friend int MessageBox(HWND, const std::string&, const std::string&, UINT, MessageBoxCloser*);
    struct Scripted {
        int result;
        std::function<bool()> ready;  // empty: at once
    };
    int Take(const std::string& text, const std::string& caption, UINT type, MessageBoxCloser* closer);
    std::deque<Scripted> m_answers;
    std::vector<ShownBox> m_shown;
};

}  // namespace plat
