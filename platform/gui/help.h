// Help: every help call of the programs (the HTML Help calls and the
// framework's help commands) goes to HtmlHelp with the file and topic.
//
// A help file "X.chm" ships as the folder help/X of HTML pages, found in the
// data folders (FindDataFolder, platform/folders.h). The file part of a help
// path is what comes before "::" ("KVRconf.chm::/popups.txt" names
// KVRconf.chm, folder help/KVRconf); its folder part is not used. In the
// help folder, index.html is the first page and pages.txt names the page of
// each window, one "<window id> <page>[#anchor]" a line ('#' starts a
// comment line). The window id is the id of its dialog template (or form).
//
// HtmlHelp opens the page of the window that asks for help:
//   1. the dialog, property page or form that the owner window is or lies in
//      (a property sheet: its page in front);
//   2. else the window that a topic id names: 0x20000 + a resource id (the
//      framework's help context) or 0x80000000 | dialog id << 16 | control
//      id (a control's topic);
//   3. else, with no owner and no topic (the main window's help command,
//      which a dialog without help of its own asks), the window in front:
//      the modal dialog that is up, or else the active window;
//   4. else, and for a window without a page of its own, index.html.
// The page shows in the program's help window, a text browser with links,
// Back, Forward and Contents. It opens in front of the modal dialog that is
// up (a dialog would block it otherwise) and closes with it. That dialog,
// or else the main window, owns it: the window manager keeps it above its
// owner. It first opens centred over its owner, on the screen. Escape and
// Ctrl+W close it, and its owner gets the keys back.
//
// The help's files are read only as regular files (a help folder whose
// index.html or pages.txt cannot be read so, a named pipe among them, is
// passed over to the next data folder), and pages only up to a size, a
// depth of nesting and tables that a help page never reaches, which the
// browser lays out at once: a page past any shows a line in the help window
// that says why it is not shown (HelpPageRefusal).
// The pages follow the help window's palette, the desktop's (light or
// dark): they set no colour of their own, and the window gives each page the
// colours of HelpColoursOf.
//
// Tests install a HelpRecorder: calls are recorded with the page that would
// open, and nothing is opened.
#pragma once

#include <cstddef>
#include <QColor>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

class QPalette;
class QWidget;

namespace plat {

// Commands of the HTML Help calls.
enum : UINT {
    HH_DISPLAY_TOPIC = 0x0000,
    HH_HELP_FINDER = 0x0000,
    HH_DISPLAY_TOC = 0x0001,
    HH_HELP_CONTEXT = 0x000F,
    HH_TP_HELP_CONTEXTMENU = 0x0010,
    HH_TP_HELP_WM_HELP = 0x0011,
};
// Commands of the framework's help calls (WinHelp form).
enum : UINT { HELP_CONTEXT = 0x0001, HELP_CONTEXTPOPUP = 0x0008, HELP_FINDER = 0x000B };

// Opens the help of `file` at the page of the asking window (above).
// `data` is a topic id, or for the popup commands (HH_TP_HELP_*) a
// control-to-topic table, which is not read: the owner, the control, names
// the window. Returns true when the page was handed to the help window.
bool HtmlHelp(HWND owner, const std::string& file, UINT command, uintptr_t data);

// The limits of what the help window shows: a page or style sheet, and a
// picture, in bytes; the depth to which a page's elements nest.
constexpr size_t kMaxHelpPageBytes = 256 * 1024;
constexpr size_t kMaxHelpPictureBytes = 4 * 1024 * 1024;
constexpr size_t kMaxHelpNesting = 256;

// How deep the elements of an HTML text nest, read without parsing it: the
// start tags of elements that hold nothing (br, img) or whose end tag may be
// left out (p, li, td) open no level, and every end tag closes one.
size_t HtmlNesting(std::string_view html);
// Qt lays out a table inside a table twice for each table around it, so a
// page's tables are bounded in depth and in the cells they take to lay out:
// a cell counts as the cells it spans, times 2 for each table around its own.
constexpr size_t kMaxHelpTableNesting = 8;
constexpr size_t kMaxHelpTableCells = 10000;
struct HtmlTableLoad {
    size_t nesting = 0;  // how deep tables nest
    size_t cells = 0;    // the cells to lay out, as above
};
HtmlTableLoad HtmlTables(std::string_view html);
// Why a help page is not shown ("its elements nest more than 256 deep", "its
// tables nest more than 8 deep", "its tables take more than 10000 cells to
// lay out"), or the empty text for a page that is shown.
std::string HelpPageRefusal(std::string_view html);

// The file that a help path names: the part before "::", '\' as '/'.
std::string HelpFilePath(const std::string& file);
// The window that a topic id names (rule 2 above); 0 for none.
UINT HelpTopicWindow(uintptr_t topic);

// The colours of a help page in a palette: the palette's text on its base;
// headings and links in the palette's link colour where it reads on the
// base, else in the text's; table headings and notes on the base tinted (by
// the selection's colour, by amber), in the text colour.
struct HelpColours {
    QColor text, base, heading, link, tableHeading, note;
};
HelpColours HelpColoursOf(const QPalette& palette);
// The contrast ratio of two colours, 1 (the same lightness) to 21 (black on
// white), by their relative luminance (sRGB).
double ContrastRatio(const QColor& a, const QColor& b);

// The help window while one is open, else nullptr; CloseHelpWindow ends it.
QWidget* GetHelpWindow();
void CloseHelpWindow();

struct HelpCall {
    std::string file;   // as given
    std::string path;   // HelpFilePath(file)
    UINT command = 0;
    uintptr_t data = 0;
    UINT window = 0;     // the window whose page opens; 0: the first page
    std::string page;    // that page in the help folder ("index.html", "x.html#a"); empty without a help folder
    bool exists = false; // the help folder and the page were found
};

class HelpRecorder {
public:
    HelpRecorder();
    ~HelpRecorder();
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;
    const std::vector<HelpCall>& Calls() const { return m_calls; }

private:
    friend bool HtmlHelp(HWND, const std::string&, UINT, uintptr_t);
    std::vector<HelpCall> m_calls;
};

}  // namespace plat
