// Internal to the platform: what the files of the standard controls share,
// and the makers of their widgets that MakeWidget calls.
#pragma once

#include <QString>

#include "platform/gui/bridge.h"

namespace plat {

// Runs a change of the platform's own without user notifications.
struct Quiet {
    explicit Quiet(WidgetBridge* b) : m_b(b) {
        if (m_b) ++m_b->quiet;
    }
    ~Quiet() {
        if (m_b) --m_b->quiet;
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    WidgetBridge* m_b;
};

inline int CompareItems(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }

// Index of the search of the list controls (prefix or exact, case-insensitive),
// starting after `start` and wrapping.
template <class Text>
int FindIn(int count, int start, const QString& what, bool exact, Text textOf) {
    if (count <= 0) return -1;
    const int first = start < 0 || start >= count ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        const QString t = textOf(i);
        if (exact ? t.compare(what, Qt::CaseInsensitive) == 0 : t.startsWith(what, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

// The widgets of the window classes "Button", "Static", "Edit", "ComboBox",
// "ListBox" and "SysListView32" for the window's style.
QWidget* MakeButtonWidget(DWORD style, QWidget* parent);
QWidget* MakeStaticWidget(DWORD style, QWidget* parent);
QWidget* MakeEditWidget(DWORD style, DWORD exStyle, QWidget* parent);
QWidget* MakeComboWidget(DWORD style, QWidget* parent);
QWidget* MakeListBoxWidget(DWORD style, DWORD exStyle, QWidget* parent);
QWidget* MakeListViewWidget(DWORD style, DWORD exStyle, QWidget* parent);

}  // namespace plat
