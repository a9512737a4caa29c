// Clipboard text, on Qt's clipboard, in the class library's steps: open,
// empty, set the text (CF_TEXT: 8-bit Windows-1252 bytes), close. Reading
// needs no open. Without a display library running, every call fails.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {

// Fails while the clipboard is open already (by this program).
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Both need the clipboard open.
BOOL EmptyClipboard();
BOOL SetClipboardText(const std::string& text);

// The clipboard's text as 8-bit text; "" when it holds none.
std::string GetClipboardText();

}  // namespace plat
