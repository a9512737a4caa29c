/*
 * Keeps one process-wide flag, g_open, as the clipboard session: OpenClipboard sets it only when
 * Board() finds a clipboard, the emptying and writing calls refuse while it is false, and
 * CloseClipboard drops it.
 */
#include "platform/gui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/gui/bridge.h"

namespace plat {

namespace {
bool g_open = false;

// A null or non-GUI application object casts to null, so callers get no clipboard.
QClipboard* Board() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }
}  // namespace

BOOL OpenClipboard(HWND) {
    if (g_open || !Board()) return FALSE;
    g_open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!g_open) return FALSE;
    g_open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!g_open) return FALSE;
    Board()->clear();
    return TRUE;
}

BOOL SetClipboardText(const std::string& text) {
    if (!g_open) return FALSE;
    Board()->setText(ToQ(text));
    return TRUE;
}

std::string GetClipboardText() {
    QClipboard* board = Board();
    if (!board) return {};
    return FromQ(board->text());
}

}  // namespace plat
