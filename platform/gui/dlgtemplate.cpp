/*
 * Turns the text form of a dialog resource into a DlgTemplate record. LoadDialogTemplate fetches
 * the text by id and hands it to ParseDialogTemplate, which runs a Parser over it: the header and
 * its statements first, then the controls between BEGIN and END. The Parser pulls tokens from an
 * RcTokenizer with one token of lookahead, and ReadExpression works out styles, ids and
 * coordinates from them. Syntax errors travel back as false with a message in error, and the
 * output may then be partly filled.
 */
#include "platform/gui/dlgtemplate.h"

#include <cctype>
#include <map>

#include "platform/gui/resource.h"
#include "platform/text.h"

namespace plat {

namespace {

// Built on the first call and shared by later ones. Names must match in their exact case, unlike
// the keywords that Accept compares. Where long has 32 bits, WS_POPUP (0x80000000) does not fit
// it, and the braced initializer would reject it without the cast.
const std::map<std::string, long>& Constants() {
    static const std::map<std::string, long> table = {
        {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6},
        {"IDNO", 7}, {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
        {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", static_cast<long>(WS_POPUP)}, {"WS_CHILD", WS_CHILD},
        {"WS_MINIMIZE", WS_MINIMIZE}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_MAXIMIZE", WS_MAXIMIZE},
        {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
        {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW}, {"WS_POPUPWINDOW", static_cast<long>(WS_POPUPWINDOW)},
        {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_TOPMOST", WS_EX_TOPMOST},
        {"WS_EX_ACCEPTFILES", WS_EX_ACCEPTFILES}, {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
        {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW}, {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_CONTEXTHELP", WS_EX_CONTEXTHELP},
        {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT}, {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
        {"DS_ABSALIGN", DS_ABSALIGN}, {"DS_SYSMODAL", DS_SYSMODAL}, {"DS_3DLOOK", DS_3DLOOK},
        {"DS_FIXEDSYS", DS_FIXEDSYS}, {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_NOIDLEMSG", DS_NOIDLEMSG}, {"DS_SETFOREGROUND", DS_SETFOREGROUND}, {"DS_CONTROL", DS_CONTROL},
        {"DS_CENTER", DS_CENTER}, {"DS_CONTEXTHELP", DS_CONTEXTHELP}, {"DS_SHELLFONT", DS_SHELLFONT},
        {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_ICON", SS_ICON},
        {"SS_BLACKRECT", SS_BLACKRECT}, {"SS_GRAYRECT", SS_GRAYRECT}, {"SS_WHITERECT", SS_WHITERECT},
        {"SS_BLACKFRAME", SS_BLACKFRAME}, {"SS_GRAYFRAME", SS_GRAYFRAME}, {"SS_WHITEFRAME", SS_WHITEFRAME},
        {"SS_SIMPLE", SS_SIMPLE}, {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP}, {"SS_OWNERDRAW", SS_OWNERDRAW},
        {"SS_BITMAP", SS_BITMAP}, {"SS_ETCHEDHORZ", SS_ETCHEDHORZ}, {"SS_ETCHEDVERT", SS_ETCHEDVERT},
        {"SS_ETCHEDFRAME", SS_ETCHEDFRAME}, {"SS_NOPREFIX", SS_NOPREFIX}, {"SS_NOTIFY", SS_NOTIFY},
        {"SS_CENTERIMAGE", SS_CENTERIMAGE}, {"SS_RIGHTJUST", SS_RIGHTJUST}, {"SS_SUNKEN", SS_SUNKEN},
        {"SS_ENDELLIPSIS", SS_ENDELLIPSIS},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
        {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX},
        {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON}, {"BS_OWNERDRAW", BS_OWNERDRAW}, {"BS_LEFTTEXT", BS_LEFTTEXT},
        {"BS_BITMAP", BS_BITMAP}, {"BS_LEFT", BS_LEFT}, {"BS_RIGHT", BS_RIGHT}, {"BS_CENTER", BS_CENTER},
        {"BS_TOP", BS_TOP}, {"BS_BOTTOM", BS_BOTTOM}, {"BS_VCENTER", BS_VCENTER}, {"BS_PUSHLIKE", BS_PUSHLIKE},
        {"BS_MULTILINE", BS_MULTILINE}, {"BS_NOTIFY", BS_NOTIFY}, {"BS_FLAT", BS_FLAT},
        {"ES_LEFT", ES_LEFT}, {"ES_CENTER", ES_CENTER}, {"ES_RIGHT", ES_RIGHT}, {"ES_MULTILINE", ES_MULTILINE},
        {"ES_UPPERCASE", ES_UPPERCASE}, {"ES_LOWERCASE", ES_LOWERCASE}, {"ES_PASSWORD", ES_PASSWORD},
        {"ES_AUTOVSCROLL", ES_AUTOVSCROLL}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_NOHIDESEL", ES_NOHIDESEL},
        {"ES_OEMCONVERT", ES_OEMCONVERT}, {"ES_READONLY", ES_READONLY}, {"ES_WANTRETURN", ES_WANTRETURN},
        {"ES_NUMBER", ES_NUMBER},
        {"CBS_SIMPLE", CBS_SIMPLE}, {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
        {"CBS_OWNERDRAWFIXED", CBS_OWNERDRAWFIXED}, {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
        {"CBS_OEMCONVERT", CBS_OEMCONVERT}, {"CBS_SORT", CBS_SORT}, {"CBS_HASSTRINGS", CBS_HASSTRINGS},
        {"CBS_NOINTEGRALHEIGHT", CBS_NOINTEGRALHEIGHT}, {"CBS_DISABLENOSCROLL", CBS_DISABLENOSCROLL},
        {"CBS_UPPERCASE", CBS_UPPERCASE}, {"CBS_LOWERCASE", CBS_LOWERCASE},
        {"LBS_NOTIFY", LBS_NOTIFY}, {"LBS_SORT", LBS_SORT}, {"LBS_NOREDRAW", LBS_NOREDRAW},
        {"LBS_MULTIPLESEL", LBS_MULTIPLESEL}, {"LBS_OWNERDRAWFIXED", LBS_OWNERDRAWFIXED},
        {"LBS_HASSTRINGS", LBS_HASSTRINGS}, {"LBS_USETABSTOPS", LBS_USETABSTOPS},
        {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT}, {"LBS_MULTICOLUMN", LBS_MULTICOLUMN},
        {"LBS_WANTKEYBOARDINPUT", LBS_WANTKEYBOARDINPUT}, {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL},
        {"LBS_DISABLENOSCROLL", LBS_DISABLENOSCROLL}, {"LBS_NOSEL", LBS_NOSEL}, {"LBS_STANDARD", LBS_STANDARD},
        {"LVS_ICON", LVS_ICON}, {"LVS_REPORT", LVS_REPORT}, {"LVS_SMALLICON", LVS_SMALLICON}, {"LVS_LIST", LVS_LIST},
        {"LVS_SINGLESEL", LVS_SINGLESEL}, {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
        {"LVS_SORTASCENDING", LVS_SORTASCENDING}, {"LVS_SORTDESCENDING", LVS_SORTDESCENDING},
        {"LVS_SHAREIMAGELISTS", LVS_SHAREIMAGELISTS}, {"LVS_NOLABELWRAP", LVS_NOLABELWRAP},
        {"LVS_AUTOARRANGE", LVS_AUTOARRANGE}, {"LVS_EDITLABELS", LVS_EDITLABELS},
        {"LVS_OWNERDATA", LVS_OWNERDATA}, {"LVS_NOSCROLL", LVS_NOSCROLL},
        {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER}, {"LVS_NOSORTHEADER", LVS_NOSORTHEADER},
        {"TBS_AUTOTICKS", TBS_AUTOTICKS}, {"TBS_VERT", TBS_VERT}, {"TBS_HORZ", TBS_HORZ}, {"TBS_TOP", TBS_TOP},
        {"TBS_BOTTOM", TBS_BOTTOM}, {"TBS_LEFT", TBS_LEFT}, {"TBS_RIGHT", TBS_RIGHT}, {"TBS_BOTH", TBS_BOTH},
        {"TBS_NOTICKS", TBS_NOTICKS}, {"TBS_ENABLESELRANGE", TBS_ENABLESELRANGE},
        {"TBS_FIXEDLENGTH", TBS_FIXEDLENGTH}, {"TBS_NOTHUMB", TBS_NOTHUMB}, {"TBS_TOOLTIPS", TBS_TOOLTIPS},
        {"UDS_WRAP", UDS_WRAP}, {"UDS_SETBUDDYINT", UDS_SETBUDDYINT}, {"UDS_ALIGNRIGHT", UDS_ALIGNRIGHT},
        {"UDS_ALIGNLEFT", UDS_ALIGNLEFT}, {"UDS_AUTOBUDDY", UDS_AUTOBUDDY}, {"UDS_ARROWKEYS", UDS_ARROWKEYS},
        {"UDS_HORZ", UDS_HORZ}, {"UDS_NOTHOUSANDS", UDS_NOTHOUSANDS}, {"UDS_HOTTRACK", UDS_HOTTRACK},
        {"PBS_SMOOTH", PBS_SMOOTH}, {"PBS_VERTICAL", PBS_VERTICAL},
    };
    return table;
}

}  // namespace

bool LookupConstant(const std::string& name, long& value) {
    auto it = Constants().find(name);
    if (it == Constants().end()) return false;
    value = it->second;
    return true;
}

RcTokenizer::RcTokenizer(const std::string& text) : m_text(text) {}

// Reads ahead by one token at most. The reference points at m_peek, which the next token read
// overwrites; a caller that needs a token for longer takes the copy from Next().
const RcToken& RcTokenizer::Peek() {
    if (!m_havePeek) {
        m_peek = Read();
        m_havePeek = true;
    }
    return m_peek;
}

RcToken RcTokenizer::Next() {
    Peek();
    m_havePeek = false;
    return m_peek;
}

// On a mismatch the token stays in place, so callers can try one word after another. Only names
// and punctuation are compared: a caption "END" in quotes is a String token and never closes a
// block.
bool RcTokenizer::Accept(const std::string& word) {
    const RcToken& t = Peek();
    if ((t.type == RcToken::Punct || t.type == RcToken::Name) && EqualsNoCase(t.text, word)) {
        Next();
        return true;
    }
    return false;
}

RcToken RcTokenizer::Read() {
    const std::string& s = m_text;
    for (;;) {
        // The casts to unsigned char matter for bytes from 0x80 up: a negative char passed to the
        // cctype functions is undefined behaviour.
        while (m_pos < s.size() && std::isspace(static_cast<unsigned char>(s[m_pos]))) {
            if (s[m_pos] == '\n') ++m_line;
            ++m_pos;
        }
        // A # starts a skipped line wherever a token could begin. At the end of the text compare()
        // sees an empty rest and does not throw, as m_pos never passes s.size().
        if (s.compare(m_pos, 2, "//") == 0 || (m_pos < s.size() && s[m_pos] == '#')) {
            while (m_pos < s.size() && s[m_pos] != '\n') ++m_pos;
            // The newline itself is left for the whitespace loop, which counts it; dropping it
            // here would make later line numbers too low.
            continue;
        }
        if (s.compare(m_pos, 2, "/*") == 0) {
            const size_t end = s.find("*/", m_pos + 2);
            // Newlines inside the comment still count. Without a closing mark end is npos, so
            // min() stops the count at the end of the text and the rest is skipped.
            for (size_t i = m_pos; i < std::min(end, s.size()); ++i)
                if (s[i] == '\n') ++m_line;
            m_pos = end == std::string::npos ? s.size() : end + 2;
            continue;
        }
        break;
    }
    RcToken t;
    t.line = m_line;
    // RcToken's default type is End. m_pos does not move, so each further read gives End again and
    // the parser's loops can rely on meeting it.
    if (m_pos >= s.size()) return t;
    const char c = s[m_pos];
    if (c == '"') {
        t.type = RcToken::String;
        std::string utf8;
        ++m_pos;
        while (m_pos < s.size()) {
            char ch = s[m_pos++];
            if (ch == '"') {
                // A doubled quote stands for one quote and the string goes on: "a""b" gives a"b.
                if (m_pos < s.size() && s[m_pos] == '"') {
                    utf8 += '"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            // A character without a special meaning after the backslash stands for itself. A
            // literal backslash must therefore be doubled: C:\new would come out as C:, a line
            // break and ew.
            if (ch == '\\' && m_pos < s.size()) {
                const char e = s[m_pos++];
                if (e == 'n') utf8 += '\n';
                else if (e == 't') utf8 += '\t';
                else if (e == 'r') utf8 += '\r';
                else utf8 += e;
                continue;
            }
            if (ch == '\n') ++m_line;
            utf8 += ch;
        }
        // Converted only once the string is whole, since a character may take several UTF-8 bytes.
        // The byte tests above still hold, because no byte of such a sequence equals a quote, a
        // backslash or a newline.
        t.text = Utf8ToCp1252(utf8);
        return t;
    }
    // A minus sign belongs to a number only when a digit follows directly; otherwise it becomes
    // punctuation. So -1 is one Number token and can serve as an id or a coordinate.
    const bool negative = c == '-' && m_pos + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[m_pos + 1]));
    if (std::isdigit(static_cast<unsigned char>(c)) || negative) {
        t.type = RcToken::Number;
        size_t start = m_pos;
        if (negative) ++m_pos;
        int base = 10;
        if (s.compare(m_pos, 2, "0x") == 0 || s.compare(m_pos, 2, "0X") == 0) {
            base = 16;
            m_pos += 2;
        }
        while (m_pos < s.size() && std::isxdigit(static_cast<unsigned char>(s[m_pos]))) ++m_pos;
        t.text = s.substr(start, m_pos - start);
        // A fixed base 10, in place of automatic detection, keeps a leading zero from meaning
        // octal: 010 is 10. Base 16 accepts the 0x prefix that t.text still holds, so 0x10 is 16.
        t.number = std::stol(t.text, nullptr, base == 16 ? 16 : 10);
        if (negative && base == 16) t.number = -std::stol(t.text.substr(1), nullptr, 16);
        if (m_pos < s.size() && (s[m_pos] == 'L' || s[m_pos] == 'l')) ++m_pos;  // 0x1L
        return t;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        t.type = RcToken::Name;
        const size_t start = m_pos;
        while (m_pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[m_pos])) || s[m_pos] == '_')) ++m_pos;
        t.text = s.substr(start, m_pos - start);
        return t;
    }
    t.type = RcToken::Punct;
    t.text = std::string(1, c);
    ++m_pos;
    return t;
}

// Works from left to right, so the place of a NOT matters. With start WS_CHILD | WS_VISIBLE, the
// text NOT WS_VISIBLE | WS_BORDER leaves WS_CHILD | WS_BORDER. At least one term is required, and
// the first token after a term that is not a joiner stays unread for the caller.
bool ReadExpression(RcTokenizer& t, long start, long& value, std::string& error) {
    value = start;
    bool first = true;
    for (;;) {
        if (!first && !t.Accept("|") && !t.Accept("+")) return true;
        first = false;
        const bool negate = t.Accept("NOT");
        const RcToken term = t.Next();
        long v = 0;
        if (term.type == RcToken::Number) {
            v = term.number;
        } else if (term.type == RcToken::Name && LookupConstant(term.text, v)) {
        } else {
            error = Format("line %d: unknown constant '%s'", term.line, term.text.c_str());
            return false;
        }
        // Bits are merged, so naming a style that start already holds changes nothing. IDC_STATIC
        // as an id gives 0 | -1, which is -1.
        value = negate ? (value & ~v) : (value | v);
    }
}

namespace {

// What a short control statement such as PUSHBUTTON implies: its window class and the style bits
// it starts from. hasText tells whether a text and a comma come before the id.
struct ControlKind {
    const char* keyword;
    const char* className;
    DWORD style;
    bool hasText;
};

// The styles are starting values for ReadExpression, so a template can take one away: an EDITTEXT
// with NOT WS_BORDER loses its border and stays a tab stop. Control() adds WS_CHILD and
// WS_VISIBLE.
const ControlKind kControls[] = {
    {"LTEXT", "Static", SS_LEFT | WS_GROUP, true},
    {"RTEXT", "Static", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", "Static", SS_CENTER | WS_GROUP, true},
    {"ICON", "Static", SS_ICON, true},
    {"PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"CHECKBOX", "Button", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"STATE3", "Button", BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", "Button", BS_AUTO3STATE | WS_TABSTOP, true},
    {"RADIOBUTTON", "Button", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON, true},
    {"GROUPBOX", "Button", BS_GROUPBOX, true},
    {"EDITTEXT", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", "ComboBox", CBS_SIMPLE | WS_TABSTOP, false},
    {"LISTBOX", "ListBox", LBS_NOTIFY | WS_BORDER, false},
    {"SCROLLBAR", "ScrollBar", 0, false},
};

// Recursive descent without backtracking: the methods consume their part of the text from m_t and
// store what they keep in m_out or in the caller's variables. The DlgTemplate behind m_out must
// outlive the object.
class Parser {
public:
    Parser(const std::string& text, DlgTemplate& out) : m_t(text), m_out(out) {}

    // After the header, statements may come in any order up to BEGIN or an opening brace, then
    // controls up to END or a closing brace. Text behind that is not read.
    bool Run(std::string& error) {
        m_out = DlgTemplate{};
        // Header: [name] DIALOG|DIALOGEX x, y, cx, cy [, helpid]
        if (m_t.Peek().type != RcToken::Name || (!EqualsNoCase(m_t.Peek().text, "DIALOG") && !EqualsNoCase(m_t.Peek().text, "DIALOGEX")))
            m_t.Next();  // the template's name or number
        if (!m_t.Accept("DIALOGEX") && !m_t.Accept("DIALOG")) return Fail("DIALOG expected", error);
        int values[4];
        if (!Numbers(values, 4, error)) return false;
        m_out.x = values[0], m_out.y = values[1], m_out.cx = values[2], m_out.cy = values[3];
        if (m_t.Accept(",")) m_t.Next();  // help id
        // Makes an explicit STYLE win in either order: STYLE replaces the whole value, including a
        // WS_CAPTION added by an earlier CAPTION, and a later CAPTION then adds nothing.
        bool haveStyle = false;
        DWORD style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        for (;;) {
            if (m_t.Accept("BEGIN") || m_t.Accept("{")) break;
            const RcToken word = m_t.Next();
            // Without this test, a text that breaks off would be reported as an unknown statement
            // with an empty name.
            if (word.type == RcToken::End) return Fail("BEGIN expected", error);
            if (EqualsNoCase(word.text, "STYLE")) {
                long v;
                if (!ReadExpression(m_t, 0, v, error)) return false;
                style = static_cast<DWORD>(v);
                haveStyle = true;
            } else if (EqualsNoCase(word.text, "EXSTYLE")) {
                long v;
                if (!ReadExpression(m_t, 0, v, error)) return false;
                m_out.exStyle = static_cast<DWORD>(v);
            } else if (EqualsNoCase(word.text, "CAPTION")) {
                if (!String(m_out.caption, error)) return false;
                if (!haveStyle) style |= WS_CAPTION;
            } else if (EqualsNoCase(word.text, "FONT")) {
                // Only size and face are required. FONT 8, "MS Sans Serif", 0, 0, 1 gives 8
                // points, weight 400 and no italics, as a weight of 0 is turned into the normal
                // one.
                const RcToken size = m_t.Next();
                if (size.type != RcToken::Number) return Fail("font size expected", error);
                m_out.pointSize = static_cast<int>(size.number);
                m_t.Accept(",");
                if (!String(m_out.face, error)) return false;
                if (m_t.Accept(",")) {
                    m_out.weight = static_cast<int>(m_t.Next().number);
                    if (m_out.weight == 0) m_out.weight = 400;
                    if (m_t.Accept(",")) m_out.italic = m_t.Next().number != 0;
                    if (m_t.Accept(",")) m_t.Next();  // character set
                }
            } else if (EqualsNoCase(word.text, "MENU") || EqualsNoCase(word.text, "CLASS") ||
                       EqualsNoCase(word.text, "CHARACTERISTICS") || EqualsNoCase(word.text, "VERSION")) {
                // One value follows each of these words; it is read and dropped so that the loop
                // finds the next statement.
                m_t.Next();
            } else if (EqualsNoCase(word.text, "LANGUAGE")) {
                m_t.Next();
                m_t.Accept(",");
                m_t.Next();
            } else {
                return Fail("unknown statement '" + word.text + "'", error);
            }
        }
        m_out.style = style;
        for (;;) {
            if (m_t.Accept("END") || m_t.Accept("}")) return true;
            const RcToken word = m_t.Next();
            if (word.type == RcToken::End) return Fail("END expected", error);
            if (!Control(word, error)) return false;
        }
    }

private:
    // Line() looks at the next unread token, so the number tells where reading stopped.
    // ReadExpression reports the line of the rejected token instead.
    bool Fail(const std::string& what, std::string& error) {
        error = Format("line %d: %s", m_t.Line(), what.c_str());
        return false;
    }

    // Each value may be a whole expression, and exactly count of them must be there. A comma
    // behind the last is left for the caller, who uses it to see whether an optional part follows.
    bool Numbers(int* values, int count, std::string& error) {
        for (int i = 0; i < count; ++i) {
            if (i > 0 && !m_t.Accept(",")) return Fail("',' expected", error);
            long v;
            if (!ReadExpression(m_t, 0, v, error)) return false;
            values[i] = static_cast<int>(v);
        }
        return true;
    }

    bool String(std::string& s, std::string& error) {
        const RcToken t = m_t.Next();
        if (t.type != RcToken::String) return Fail("text in quotes expected", error);
        s = t.text;
        return true;
    }

    // A number in place of the text is a resource id: ICON 5 sets imageId to 5 and leaves text
    // empty. The comma is consumed here, so Id() can follow directly.
    bool Text(DlgItemTemplate& item, std::string& error) {
        const RcToken t = m_t.Next();
        if (t.type == RcToken::String) item.text = t.text;
        else if (t.type == RcToken::Number) item.imageId = static_cast<int>(t.number);
        else return Fail("control text expected", error);
        if (!m_t.Accept(",")) return Fail("',' expected", error);
        return true;
    }

    bool Id(DlgItemTemplate& item, std::string& error) {
        long v;
        if (!ReadExpression(m_t, 0, v, error)) return false;
        item.id = static_cast<int>(v);
        return true;
    }

    bool Control(const RcToken& word, std::string& error) {
        DlgItemTemplate item;
        if (EqualsNoCase(word.text, "ITEMS")) {
            long id;
            if (!ReadExpression(m_t, 0, id, error)) return false;
            // The control must come before its ITEMS statement. The loop does not stop at a match,
            // so with repeated ids the latest control gets the entries. The pointer stays valid
            // because no control is added while it is in use.
            DlgItemTemplate* target = nullptr;
            for (auto& it : m_out.items)
                if (it.id == id) target = &it;
            if (!target) return Fail(Format("ITEMS for unknown control %ld", id), error);
            while (m_t.Accept(",")) {
                std::string s;
                if (!String(s, error)) return false;
                target->items.push_back(s);
            }
            return true;
        }
        if (EqualsNoCase(word.text, "CONTROL")) {
            if (!Text(item, error) || !Id(item, error)) return false;
            if (!m_t.Accept(",")) return Fail("',' expected", error);
            if (!String(item.className, error)) return false;
            if (!m_t.Accept(",")) return Fail("',' expected", error);
            long style;
            // Starting from these two bits lets a template hide a control with NOT WS_VISIBLE. No
            // defaults of the class are added here, so a tab stop must be asked for.
            if (!ReadExpression(m_t, WS_CHILD | WS_VISIBLE, style, error)) return false;
            item.style = static_cast<DWORD>(style);
            if (!m_t.Accept(",")) return Fail("',' expected", error);
            int pos[4];
            if (!Numbers(pos, 4, error)) return false;
            item.x = pos[0], item.y = pos[1], item.cx = pos[2], item.cy = pos[3];
            if (m_t.Accept(",")) {
                long ex;
                if (!ReadExpression(m_t, 0, ex, error)) return false;
                item.exStyle = static_cast<DWORD>(ex);
            }
            m_out.items.push_back(item);
            return true;
        }
        const ControlKind* kind = nullptr;
        for (const auto& k : kControls)
            if (EqualsNoCase(word.text, k.keyword)) kind = &k;
        if (!kind) return Fail("unknown control '" + word.text + "'", error);
        item.className = kind->className;
        if (kind->hasText && !Text(item, error)) return false;
        if (!Id(item, error)) return false;
        if (!m_t.Accept(",")) return Fail("',' expected", error);
        int pos[4];
        if (!Numbers(pos, 4, error)) return false;
        item.x = pos[0], item.y = pos[1], item.cx = pos[2], item.cy = pos[3];
        long style = WS_CHILD | WS_VISIBLE | kind->style;
        if (m_t.Accept(",")) {
            // Clears the type bits first, because terms are merged in: the default CBS_SIMPLE (1)
            // with a given CBS_DROPDOWN (2) would make 3, which is CBS_DROPDOWNLIST. If the
            // expression names no type, the bits stay 0 and CBS_SIMPLE is put back.
            const long before = item.className == "ComboBox" ? (style & ~3L) : style;
            if (!ReadExpression(m_t, before, style, error)) return false;
            // A combo box's given type (CBS_DROPDOWN ...) replaces the default CBS_SIMPLE.
            if (item.className == "ComboBox" && (style & 3) == 0) style |= CBS_SIMPLE;
            if (m_t.Accept(",")) {
                long ex;
                if (!ReadExpression(m_t, 0, ex, error)) return false;
                item.exStyle = static_cast<DWORD>(ex);
            }
        }
        item.style = static_cast<DWORD>(style);
        m_out.items.push_back(item);
        return true;
    }

    RcTokenizer m_t;
    DlgTemplate& m_out;
};

}  // namespace

bool ParseDialogTemplate(const std::string& text, DlgTemplate& out, std::string& error) {
    return Parser(text, out).Run(error);
}

bool LoadDialogTemplate(int id, DlgTemplate& out, std::string& error) {
    std::string bytes;
    if (!LoadResourceBytes("DIALOG", id, bytes)) {
        error = Format("dialog template %d not found", id);
        return false;
    }
    if (!ParseDialogTemplate(bytes, out, error)) {
        error = Format("dialog template %d: %s", id, error.c_str());
        return false;
    }
    return true;
}

}  // namespace plat
