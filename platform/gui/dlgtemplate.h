// Dialog templates: the text form of res/<program>/DIALOG/<id>.dlg (see
// res/README.md), parsed into records, and the small tokenizer that the
// menu resources share.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/winuser.h"

namespace plat {

struct DlgItemTemplate {
    std::string className;  // "Button", "Static", "Edit", ... or a class of its own
    std::string text;       // 8-bit
    int imageId = 0;        // a bitmap or icon static's resource id (text given as a number)
    int id = -1;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::vector<std::string> items;    // initial list items of a combo box or list box
};

struct DlgTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string caption;
    int pointSize = 8;
    std::string face = "MS Sans Serif";
    int weight = 400;
    bool italic = false;
    std::vector<DlgItemTemplate> items;
};

// Parses a template; on failure `error` names the line and the problem.
bool ParseDialogTemplate(const std::string& text, DlgTemplate& out, std::string& error);
// Loads template `id` of the current program's resources.
bool LoadDialogTemplate(int id, DlgTemplate& out, std::string& error);

// The value of a style, id or other constant name of the templates
// (WS_TABSTOP, BS_AUTOCHECKBOX, IDOK, ...).
bool LookupConstant(const std::string& name, long& value);

// Tokens of the resource texts: numbers, names, strings ("" is a quote;
// \n, \t, \\ and \" escapes), and single punctuation characters.
struct RcToken {
    enum Type { End, Number, Name, String, Punct } type = End;
    std::string text;  // name, string (8-bit) or punctuation
    long number = 0;
    int line = 0;
};
class RcTokenizer {
public:
    explicit RcTokenizer(const std::string& text);
    const RcToken& Peek();
    RcToken Next();
    bool Accept(const std::string& punctOrName);  // takes the token when it matches (names in any case)
    int Line() { return Peek().line; }

private:
    RcToken Read();
    std::string m_text;
    size_t m_pos = 0;
    int m_line = 1;
    bool m_havePeek = false;
    RcToken m_peek;
};
// Reads a constant expression: terms (numbers or names) joined by "|" or
// "+", each term optionally preceded by NOT (which clears its bits from the
// value built so far, starting at `start`).
bool ReadExpression(RcTokenizer& t, long start, long& value, std::string& error);

}  // namespace plat
