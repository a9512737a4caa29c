// Constants and records of the class library's windowed half: window and
// control styles, notification codes, keys, scroll codes and the records
// that notifications carry. The values are the ones the Parts' texts name.
#pragma once

#include <cstdint>

#include "platform/gui/geometry.h"
#include "platform/types.h"

namespace plat {

using LONG = long;
using INT_PTR = intptr_t;
using DWORD_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using HANDLE = void*;
using POSITION = void*;  // list iteration (GetFirstSelectedItemPosition ...)

// A window handle travels in an LPARAM (WM_COMMAND, WM_HSCROLL, WM_CTLCOLOR*)
// as its number.
inline LPARAM HwndToLParam(HWND h) { return static_cast<LPARAM>(h.id); }
// The number is cut to 32 bits before the handle is built, so higher bits are lost: 0x100000005
// gives the handle numbered 5.
inline HWND LParamToHwnd(LPARAM l) { return HWND{static_cast<uint32_t>(l)}; }

// --- Messages not in types.h ------------------------------------------------
enum : UINT {
    WM_SETREDRAW = 0x000B,
    WM_GETTEXTLENGTH = 0x000E,
    WM_SYSCOLORCHANGE = 0x0015,
    WM_CANCELMODE = 0x001F,
    WM_MOUSEACTIVATE = 0x0021,
    WM_NEXTDLGCTL = 0x0028,
    WM_NCCREATE = 0x0081,
    WM_NCHITTEST = 0x0084,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_NCRBUTTONDOWN = 0x00A4,
    WM_NCMBUTTONDOWN = 0x00A7,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_MENUSELECT = 0x011F,
    WM_ENTERIDLE = 0x0121,
    WM_CTLCOLORMSGBOX = 0x0132,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_PARENTNOTIFY = 0x0210,
    // These two start at WM_USER, a range that each window class uses for itself, so the number
    // means a default-button request only when the receiver is a dialog.
    DM_GETDEFID = WM_USER + 0,
    DM_SETDEFID = WM_USER + 1,
};
// A parent hands a control's notification back to the control as
// WM_REFLECT_BASE + the message (the class library's reflection).
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// --- Window styles ----------------------------------------------------------
enum : DWORD {
    // Zero, so it can't be tested with &: a window is overlapped when neither WS_POPUP nor
    // WS_CHILD is set.
    WS_OVERLAPPED = 0x00000000,
    WS_POPUP = 0x80000000,
    WS_CHILD = 0x40000000,
    WS_MINIMIZE = 0x20000000,
    WS_VISIBLE = 0x10000000,
    WS_DISABLED = 0x08000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_MAXIMIZE = 0x01000000,
    // Both bits of WS_BORDER and WS_DLGFRAME. A test has to be (style & WS_CAPTION) == WS_CAPTION,
    // since a window with only a border also gives a nonzero result.
    WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000,
    WS_DLGFRAME = 0x00400000,
    WS_VSCROLL = 0x00200000,
    WS_HSCROLL = 0x00100000,
    WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000,
    // WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX below. The
    // window's kind decides the reading: group and tab stop on a control in a dialog, the boxes on
    // a window with a caption.
    WS_GROUP = 0x00020000,
    WS_TABSTOP = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_MAXIMIZEBOX = 0x00010000,
    // WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and both box bits: 0x00C00000 + 0x00080000 +
    // 0x00040000 + 0x00020000 + 0x00010000.
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
    // WS_POPUP, WS_BORDER and WS_SYSMENU together; it holds no caption bit pair, so WS_CAPTION has
    // to be added for a title.
    WS_POPUPWINDOW = 0x80880000,

    // Extended styles belong in a word of their own (CREATESTRUCT::dwExStyle). They reuse the
    // numbers above, WS_EX_CONTROLPARENT being the same bit as WS_TABSTOP, and the compiler won't
    // notice a mix-up because both sit in one enum.
    WS_EX_DLGMODALFRAME = 0x00000001,
    WS_EX_TOPMOST = 0x00000008,
    WS_EX_ACCEPTFILES = 0x00000010,
    WS_EX_TRANSPARENT = 0x00000020,
    WS_EX_TOOLWINDOW = 0x00000080,
    WS_EX_NOACTIVATE = 0x08000000,
    WS_EX_WINDOWEDGE = 0x00000100,
    WS_EX_CLIENTEDGE = 0x00000200,
    WS_EX_CONTEXTHELP = 0x00000400,
    WS_EX_CONTROLPARENT = 0x00010000,
    WS_EX_STATICEDGE = 0x00020000,

    // The styles of dialogs and controls take the low 16 bits and the WS_ styles the high 16, so
    // both fit in one style word. A low bit has a meaning only together with the window class:
    // 0x0001 is ES_CENTER, CBS_SIMPLE or LBS_NOTIFY.
    DS_ABSALIGN = 0x01,
    DS_SYSMODAL = 0x02,
    DS_3DLOOK = 0x04,
    DS_FIXEDSYS = 0x08,
    DS_SETFONT = 0x40,
    DS_MODALFRAME = 0x80,
    DS_NOIDLEMSG = 0x100,
    DS_SETFOREGROUND = 0x200,
    DS_CONTROL = 0x400,
    DS_CENTER = 0x800,
    DS_CONTEXTHELP = 0x2000,
    // Two bits, 0x48. DS_SETFONT alone already makes & nonzero, so compare the masked value with
    // DS_SHELLFONT itself.
    DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS,

    // The values up to SS_ETCHEDFRAME are numbered kinds, not flags. Mask with SS_TYPEMASK and
    // compare: SS_ICON (0x03) contains the bits of both SS_CENTER (0x01) and SS_RIGHT (0x02).
    SS_LEFT = 0x00,
    SS_CENTER = 0x01,
    SS_RIGHT = 0x02,
    SS_ICON = 0x03,
    SS_BLACKRECT = 0x04,
    SS_GRAYRECT = 0x05,
    SS_WHITERECT = 0x06,
    SS_BLACKFRAME = 0x07,
    SS_GRAYFRAME = 0x08,
    SS_WHITEFRAME = 0x09,
    SS_SIMPLE = 0x0B,
    SS_LEFTNOWORDWRAP = 0x0C,
    SS_OWNERDRAW = 0x0D,
    SS_BITMAP = 0x0E,
    SS_ETCHEDHORZ = 0x10,
    SS_ETCHEDVERT = 0x11,
    SS_ETCHEDFRAME = 0x12,
    SS_TYPEMASK = 0x1F,
    SS_NOPREFIX = 0x80,
    SS_NOTIFY = 0x100,
    SS_CENTERIMAGE = 0x200,
    SS_RIGHTJUST = 0x400,
    SS_SUNKEN = 0x1000,
    SS_ENDELLIPSIS = 0x4000,

    // Numbered kinds again, here in the low four bits under BS_TYPEMASK. BS_AUTORADIOBUTTON (0x09)
    // has the bit of BS_DEFPUSHBUTTON (0x01) without being a default button.
    BS_PUSHBUTTON = 0x00,
    BS_DEFPUSHBUTTON = 0x01,
    BS_CHECKBOX = 0x02,
    BS_AUTOCHECKBOX = 0x03,
    BS_RADIOBUTTON = 0x04,
    BS_3STATE = 0x05,
    BS_AUTO3STATE = 0x06,
    BS_GROUPBOX = 0x07,
    BS_AUTORADIOBUTTON = 0x09,
    BS_OWNERDRAW = 0x0B,
    BS_TYPEMASK = 0x0F,
    BS_LEFTTEXT = 0x20,
    BS_BITMAP = 0x80,
    BS_LEFT = 0x100,
    BS_RIGHT = 0x200,
    // BS_LEFT and BS_RIGHT together, as BS_VCENTER is BS_TOP and BS_BOTTOM. Mask with the pair and
    // compare, or a centred button passes for a left-aligned one.
    BS_CENTER = 0x300,
    BS_TOP = 0x400,
    BS_BOTTOM = 0x800,
    BS_VCENTER = 0xC00,
    BS_PUSHLIKE = 0x1000,
    BS_MULTILINE = 0x2000,
    BS_NOTIFY = 0x4000,
    BS_FLAT = 0x8000,

    ES_LEFT = 0x0000,
    ES_CENTER = 0x0001,
    ES_RIGHT = 0x0002,
    ES_MULTILINE = 0x0004,
    ES_UPPERCASE = 0x0008,
    ES_LOWERCASE = 0x0010,
    ES_PASSWORD = 0x0020,
    ES_AUTOVSCROLL = 0x0040,
    ES_AUTOHSCROLL = 0x0080,
    ES_NOHIDESEL = 0x0100,
    ES_OEMCONVERT = 0x0400,
    ES_READONLY = 0x0800,
    ES_WANTRETURN = 0x1000,
    ES_NUMBER = 0x2000,

    CBS_SIMPLE = 0x0001,
    CBS_DROPDOWN = 0x0002,
    // The low two bits number the kind, so 3 is a third kind and not CBS_SIMPLE plus CBS_DROPDOWN;
    // a test for CBS_DROPDOWN with & alone also accepts this one.
    CBS_DROPDOWNLIST = 0x0003,
    CBS_OWNERDRAWFIXED = 0x0010,
    CBS_AUTOHSCROLL = 0x0040,
    CBS_OEMCONVERT = 0x0080,
    CBS_SORT = 0x0100,
    CBS_HASSTRINGS = 0x0200,
    CBS_NOINTEGRALHEIGHT = 0x0400,
    CBS_DISABLENOSCROLL = 0x0800,
    CBS_UPPERCASE = 0x2000,
    CBS_LOWERCASE = 0x4000,

    LBS_NOTIFY = 0x0001,
    LBS_SORT = 0x0002,
    LBS_NOREDRAW = 0x0004,
    LBS_MULTIPLESEL = 0x0008,
    LBS_OWNERDRAWFIXED = 0x0010,
    LBS_HASSTRINGS = 0x0040,
    LBS_USETABSTOPS = 0x0080,
    LBS_NOINTEGRALHEIGHT = 0x0100,
    LBS_MULTICOLUMN = 0x0200,
    LBS_WANTKEYBOARDINPUT = 0x0400,
    LBS_EXTENDEDSEL = 0x0800,
    LBS_DISABLENOSCROLL = 0x1000,
    LBS_NOSEL = 0x4000,
    // LBS_NOTIFY and LBS_SORT with WS_VSCROLL and WS_BORDER: 0x00200000 + 0x00800000 + 3. Unlike
    // the other LBS_ values it reaches into the window style half.
    LBS_STANDARD = 0x00A00003,

    LVS_ICON = 0x0000,
    LVS_REPORT = 0x0001,
    LVS_SMALLICON = 0x0002,
    LVS_LIST = 0x0003,
    // Covers the four views numbered 0 to 3 and equals LVS_LIST, so (style & LVS_TYPEMASK) ==
    // LVS_REPORT is the test for the report view.
    LVS_TYPEMASK = 0x0003,
    LVS_SINGLESEL = 0x0004,
    LVS_SHOWSELALWAYS = 0x0008,
    LVS_SORTASCENDING = 0x0010,
    LVS_SORTDESCENDING = 0x0020,
    LVS_SHAREIMAGELISTS = 0x0040,
    LVS_NOLABELWRAP = 0x0080,
    LVS_AUTOARRANGE = 0x0100,
    LVS_EDITLABELS = 0x0200,
    LVS_OWNERDATA = 0x1000,
    LVS_NOSCROLL = 0x2000,
    LVS_NOCOLUMNHEADER = 0x4000,
    LVS_NOSORTHEADER = 0x8000,

    // A separate set for the list control's own extended style. In the window style the same
    // numbers mean something else: 0x0004 is LVS_SINGLESEL there and LVS_EX_CHECKBOXES here.
    LVS_EX_GRIDLINES = 0x0001,
    LVS_EX_CHECKBOXES = 0x0004,
    LVS_EX_HEADERDRAGDROP = 0x0010,
    LVS_EX_FULLROWSELECT = 0x0020,

    TBS_AUTOTICKS = 0x0001,
    TBS_VERT = 0x0002,
    TBS_HORZ = 0x0000,
    // TBS_TOP and TBS_LEFT are one bit, read according to TBS_VERT. The zero names (TBS_HORZ,
    // TBS_BOTTOM, TBS_RIGHT) only state the default and can't be tested with &.
    TBS_TOP = 0x0004,
    TBS_BOTTOM = 0x0000,
    TBS_LEFT = 0x0004,
    TBS_RIGHT = 0x0000,
    TBS_BOTH = 0x0008,
    TBS_NOTICKS = 0x0010,
    TBS_ENABLESELRANGE = 0x0020,
    TBS_FIXEDLENGTH = 0x0040,
    TBS_NOTHUMB = 0x0080,
    TBS_TOOLTIPS = 0x0100,

    UDS_WRAP = 0x0001,
    UDS_SETBUDDYINT = 0x0002,
    UDS_ALIGNRIGHT = 0x0004,
    UDS_ALIGNLEFT = 0x0008,
    UDS_AUTOBUDDY = 0x0010,
    UDS_ARROWKEYS = 0x0020,
    UDS_HORZ = 0x0040,
    UDS_NOTHOUSANDS = 0x0080,
    UDS_HOTTRACK = 0x0100,

    PBS_SMOOTH = 0x01,
    PBS_VERTICAL = 0x04,
};

// Window class names of the standard controls (CreateEx, template CONTROL).
inline constexpr const char* WC_BUTTON = "Button";
inline constexpr const char* WC_STATIC = "Static";
inline constexpr const char* WC_EDIT = "Edit";
inline constexpr const char* WC_COMBOBOX = "ComboBox";
inline constexpr const char* WC_LISTBOX = "ListBox";
inline constexpr const char* WC_LISTVIEW = "SysListView32";
inline constexpr const char* TRACKBAR_CLASS = "msctls_trackbar32";
inline constexpr const char* UPDOWN_CLASS = "msctls_updown32";
inline constexpr const char* PROGRESS_CLASS = "msctls_progress32";

// --- Notification codes -----------------------------------------------------
enum : int {
    // A code is unique only within its kind of control, so a handler has to know the sender first:
    // 1 is CBN_SELCHANGE, LBN_SELCHANGE or STN_DBLCLK, and 5 is BN_DOUBLECLICKED, CBN_EDITCHANGE
    // or LBN_KILLFOCUS.
    BN_CLICKED = 0,
    BN_DOUBLECLICKED = 5,
    BN_SETFOCUS = 6,
    BN_KILLFOCUS = 7,
    EN_SETFOCUS = 0x0100,
    EN_KILLFOCUS = 0x0200,
    EN_CHANGE = 0x0300,
    EN_UPDATE = 0x0400,
    EN_MAXTEXT = 0x0501,
    CBN_SELCHANGE = 1,
    CBN_DBLCLK = 2,
    CBN_SETFOCUS = 3,
    CBN_KILLFOCUS = 4,
    CBN_EDITCHANGE = 5,
    CBN_EDITUPDATE = 6,
    CBN_DROPDOWN = 7,
    CBN_CLOSEUP = 8,
    CBN_SELENDOK = 9,
    CBN_SELENDCANCEL = 10,
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    LBN_SELCANCEL = 3,
    LBN_SETFOCUS = 4,
    LBN_KILLFOCUS = 5,
    STN_CLICKED = 0,
    STN_DBLCLK = 1,
};
// WM_NOTIFY codes (negative numbers, as UINT in NMHDR::code).
enum : UINT {
    // Unsigned subtraction wraps by definition, so 0u - 2 is 0xFFFFFFFE and compares equal to the
    // unsigned NMHDR::code without a sign conversion.
    NM_CLICK = 0u - 2,
    NM_DBLCLK = 0u - 3,
    NM_RETURN = 0u - 4,
    NM_RCLICK = 0u - 5,
    NM_RDBLCLK = 0u - 6,
    NM_SETFOCUS = 0u - 7,
    NM_KILLFOCUS = 0u - 8,
    NM_RELEASEDCAPTURE = 0u - 16,
    LVN_ITEMCHANGING = 0u - 100,
    LVN_ITEMCHANGED = 0u - 101,
    LVN_INSERTITEM = 0u - 102,
    LVN_DELETEITEM = 0u - 103,
    LVN_DELETEALLITEMS = 0u - 104,
    LVN_COLUMNCLICK = 0u - 108,
    LVN_KEYDOWN = 0u - 155,
    UDN_DELTAPOS = 0u - 722,
};

// Scroll codes of WM_HSCROLL and WM_VSCROLL (scroll bars, sliders, up-downs).
enum : int {
    // The vertical and horizontal names share numbers because the message, WM_VSCROLL or
    // WM_HSCROLL, already tells the axis. One switch can't list both names of a pair, since
    // duplicate case labels don't compile.
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
    // The slider codes repeat the SB_ numbers one for one, so a single handler can serve scroll
    // bars and sliders.
    TB_LINEUP = 0,
    TB_LINEDOWN = 1,
    TB_PAGEUP = 2,
    TB_PAGEDOWN = 3,
    TB_THUMBPOSITION = 4,
    TB_THUMBTRACK = 5,
    TB_TOP = 6,
    TB_BOTTOM = 7,
    TB_ENDTRACK = 8,
    // These three choose a bar and are not scroll codes, though their numbers coincide with
    // SB_LINEUP, SB_LINEDOWN and SB_PAGEUP.
    SB_HORZ = 0,
    SB_VERT = 1,
    SB_CTL = 2,
};
// The bits for SCROLLINFO::fMask, which tells the fields that count; SIF_ALL is their sum, 1 + 2 +
// 4 + 0x10.
enum : UINT { SIF_RANGE = 1, SIF_PAGE = 2, SIF_POS = 4, SIF_TRACKPOS = 0x10, SIF_ALL = 0x17 };

// WM_GETDLGCODE results.
enum : UINT {
    // Flags that a control combines in its answer to say which keys it wants before the dialog
    // uses them for navigation.
    DLGC_WANTARROWS = 0x0001,
    DLGC_WANTTAB = 0x0002,
    DLGC_WANTALLKEYS = 0x0004,
    DLGC_WANTMESSAGE = 0x0004,
    DLGC_HASSETSEL = 0x0008,
    DLGC_DEFPUSHBUTTON = 0x0010,
    DLGC_UNDEFPUSHBUTTON = 0x0020,
    DLGC_RADIOBUTTON = 0x0040,
    DLGC_WANTCHARS = 0x0080,
    DLGC_STATIC = 0x0100,
    DLGC_BUTTON = 0x2000,
};

// Virtual keys (letters and digits are their ASCII codes).
enum : UINT {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_CANCEL = 0x03,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_HELP = 0x2F,
    // The other keypad digits are VK_NUMPAD0 + n, up to 0x69 for 9, just below VK_MULTIPLY.
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    // Without values of their own these count up from VK_F1, giving 0x71 for VK_F2 and 0x7B for
    // VK_F12. A name inserted here would shift those after it.
    VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    // Key numbers, not characters: the comma key is 0xBC while the character ',' is 0x2C.
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
};

// ShowWindow, SetWindowPos, RedrawWindow, GetWindow.
enum : int {
    // Commands to pass one at a time; they are consecutive numbers, so combining them with |
    // yields another command.
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_NORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_MAXIMIZE = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
};
enum : UINT {
    // The SWP_NO... bits switch parts of the call off, so leaving one out makes its arguments
    // count. A call meant only to change the frame needs SWP_NOMOVE and SWP_NOSIZE, or it moves
    // and resizes the window too.
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010,
    SWP_FRAMECHANGED = 0x0020,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
    RDW_INVALIDATE = 0x0001,
    RDW_INTERNALPAINT = 0x0002,
    RDW_ERASE = 0x0004,
    RDW_VALIDATE = 0x0008,
    RDW_ALLCHILDREN = 0x0080,
    RDW_UPDATENOW = 0x0100,
    RDW_ERASENOW = 0x0200,
    RDW_FRAME = 0x0400,
    // The GW_ values are alternatives, unlike the SWP_ and RDW_ flags above them.
    GW_HWNDFIRST = 0,
    GW_HWNDLAST = 1,
    GW_HWNDNEXT = 2,
    GW_HWNDPREV = 3,
    GW_OWNER = 4,
    GW_CHILD = 5,
};
// Mouse-message key flags, WM_SIZE types, WM_ACTIVATE states.
enum : UINT {
    MK_LBUTTON = 0x01,
    MK_RBUTTON = 0x02,
    MK_SHIFT = 0x04,
    MK_CONTROL = 0x08,
    MK_MBUTTON = 0x10,
    // The high word has to be read as a signed 16-bit number: a notch towards the user is -120,
    // which reads as 65416 when unsigned.
    WHEEL_DELTA = 120,  // one notch of the wheel (HIWORD of WM_MOUSEWHEEL's wParam)
    SIZE_RESTORED = 0,
    SIZE_MINIMIZED = 1,
    SIZE_MAXIMIZED = 2,
    WA_INACTIVE = 0,
    WA_ACTIVE = 1,
    WA_CLICKACTIVE = 2,
};
enum : int { IDCLOSE = 8, IDHELP = 9, IDC_STATIC = -1, ID_APPLY_NOW = 0x3021, ID_HELP = 0xE146 };

// List controls.
enum : UINT {
    // The LVIS_ state bits and the LVNI_ search bits agree for focused and selected; LVNI_ALL is
    // zero and puts no condition on the search.
    LVIS_FOCUSED = 0x0001,
    LVIS_SELECTED = 0x0002,
    LVNI_ALL = 0x0000,
    LVNI_FOCUSED = 0x0001,
    LVNI_SELECTED = 0x0002,
    LVIF_TEXT = 0x0001,
    LVIF_PARAM = 0x0004,
    LVIF_STATE = 0x0008,
};
enum : int {
    LVIR_BOUNDS = 0,
    LVIR_ICON = 1,
    LVIR_LABEL = 2,
    LVIR_SELECTBOUNDS = 3,
    LVCFMT_LEFT = 0,
    LVCFMT_RIGHT = 1,
    LVCFMT_CENTER = 2,
    // Lists and combo boxes report failure or no selection as -1, so test the result before using
    // it as an index; 0 is a valid first item.
    LB_ERR = -1,
    LB_OKAY = 0,
    CB_ERR = -1,
    CB_OKAY = 0,
};

// Button states (GetCheck, SetCheck, GetState).
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8 };

// --- Records ----------------------------------------------------------------
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
// The notification records start with their NMHDR. A handler can therefore read the header first
// and cast to the full record once the code is known, which holds only while hdr stays the first
// member.
struct NMUPDOWN {
    NMHDR hdr;
    // With UDN_DELTAPOS this is the position before the step and iDelta the proposed change: 5 and
    // -1 announce a move to 4.
    int iPos = 0;
    int iDelta = 0;
};
struct NMLISTVIEW {
    NMHDR hdr;
    // -1 stands for no item, as for a click beside the rows, so check it before indexing.
    int iItem = -1;
    int iSubItem = 0;
    // Compare with uOldState to find what changed: an item has just been selected when
    // LVIS_SELECTED is set here and clear there.
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};
using NMITEMACTIVATE = NMLISTVIEW;
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};
enum : int { HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2 };
struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = HELPINFO_WINDOW;
    int iCtrlId = 0;
    HWND hItemHandle;
    DWORD_PTR dwContextId = 0;
    POINT MousePos;
};
// A top-level window's x (and y) that leaves its place to the window manager.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
// Declared only, as is CDC below: the records hold pointers to them, so this header needs neither
// class's definition.
class CWnd;
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    CWnd* parent = nullptr;
    UINT id = 0;
    // The order is height, width, y, x, so an initialiser that lists values by position must not
    // give them as x, y, width, height.
    int cy = 0, cx = 0, y = 0, x = 0;
    DWORD style = 0;
    // Empty rather than null by default, so an untouched record can be read as a string. The
    // record only points at the text, which has to outlive it.
    const char* lpszName = "";
    const char* lpszClass = "";
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;
class CDC;
// What an owner-drawn item is drawn with (a status bar's pane: itemID is the
// pane's index, hDC the bar's drawing context, rcItem the pane's inside).
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem;
    CDC* hDC = nullptr;
    RECT rcItem;
    UINT_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    // By default every field counts. Setting just the position needs SIF_POS here, or the zeros
    // below replace the bar's range and page as well.
    UINT fMask = SIF_ALL;
    int nMin = 0;
    // The last unit of the range, included in it. With a page the thumb stops at nMax - nPage + 1:
    // for 0 to 99 and a page of 10, at 90.
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

}  // namespace plat
