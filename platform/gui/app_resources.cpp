/*
 * Parses text scripts of string tables, menus, accelerators and tool bars and answers lookups of
 * them by id. The lookups and AddResourceText go through R(), which reads the current program's
 * embedded files when the registry is empty or belongs to another program. Each text passes
 * through Merge: Tokenize splits its lines, Parser builds a separate TextResources, and only a
 * complete parse is moved into the shared registry. The registry is one static object without a
 * lock, so callers must keep to one thread or synchronise themselves.
 */
#include "platform/gui/app_resources.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/gui/resource.h"
#include "platform/text.h"

namespace plat {

namespace {

// Serves both as the result of one parse and as the registry's content. Each kind has its own map,
// so a menu and a tool bar may share an id.
struct TextResources {
    std::map<UINT, std::string> strings;
    std::map<UINT, MenuTemplate> menus;
    std::map<UINT, AccelTable> accels;
    std::map<UINT, ToolBarTemplate> toolbars;
};

struct Registry {
    TextResources resources;
    bool loaded = false;
    std::string program;  // the resource program whose files were read
};

// The static is built on the first call, so code that runs during static initialisation can use it
// too.
Registry& Reg() {
    static Registry r;
    return r;
}

// Declared early because R() calls it, while its body needs the Parser defined further down.
bool Merge(const std::string& text, std::string* error);

// The resources, with the embedded files of the current resource program read.
TextResources& R() {
    Registry& reg = Reg();
    const std::string program = GetResourceProgram();
    if (!reg.loaded || reg.program != program) {
        // A change of program drops everything, including what AddResourceText added for the
        // previous one. Pointers from earlier lookups dangle after this.
        reg = Registry{};
        // Stays set even when no file is found or one fails to parse, so later lookups do not read
        // and report the same files again.
        reg.loaded = true;
        reg.program = program;
        for (const std::string& file : LoadProgramFiles(program, ".rc.txt")) {
            std::string error;
            // Converted before parsing, so literal characters and \xHH escapes both end up as
            // Windows-1252 bytes. A malformed file is reported and adds nothing, but the loop goes
            // on to the others.
            if (!Merge(Utf8ToCp1252(file), &error))
                std::fprintf(stderr, "text resources of %s: %s\n", program.c_str(), error.c_str());
        }
    }
    return reg.resources;
}

// The quoted flag keeps text apart from syntax: "END" in quotes is a string and cannot close a
// block.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line into words and quoted strings. Quoted strings know the
// escapes \t \n \" \\ and \xHH (one byte); '#' outside quotes starts a comment.
bool Tokenize(const std::string& line, std::vector<Token>* out, std::string* why) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t{"", true};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    const char e = line[i++];
                    if (e == 't') d = '\t';
                    else if (e == 'n') d = '\n';
                    else if (e == 'x' && i + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])) &&
                             std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                        // Exactly two hex digits are taken, so \x414 gives 'A' followed by the
                        // character '4'. With fewer than two, the escape is rejected as unknown.
                        d = static_cast<char>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16));
                        i += 2;
                    } else if (e == '"' || e == '\\') d = e;
                    else {
                        *why = "unknown escape \\" + std::string(1, e);
                        return false;
                    }
                }
                t.text += d;
            }
            if (!closed) {
                *why = "unterminated string";
                return false;
            }
            out->push_back(std::move(t));
        } else {
            Token t;
            // A blank or a quote ends a word, so 100"Open" gives two tokens. A '#' inside a word
            // belongs to it; it opens a comment only where a new token would start.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
                t.text += line[i++];
            out->push_back(std::move(t));
        }
    }
    return true;
}

// Base 0 lets the prefix choose the radix: 0x10 is 16 and 010 is 8. The whole word must be used
// up, so 12ab fails, though *value has been written by then.
bool ParseNumber(const Token& t, long* value) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    *value = std::strtol(t.text.c_str(), &end, 0);
    return *end == '\0';
}

bool Is(const Token& t, const char* word) { return !t.quoted && EqualsNoCase(t.text, word); }

// The parser: one statement per line, blocks closed by END.
class Parser {
public:
    explicit Parser(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) m_lines.push_back(line);
    }

    // Each block method reads on from the shared position m_next up to its own END, so this loop
    // sees only top-level lines. The token count is part of the match: MENU without an id is
    // reported as an unknown statement.
    bool Run(TextResources* into, std::string* error) {
        std::vector<Token> t;
        while (Next(&t)) {
            if (t.empty()) continue;
            bool ok = false;
            if (Is(t[0], "STRINGTABLE") && t.size() == 1) ok = StringTable(into);
            else if (Is(t[0], "MENU") && t.size() == 2) ok = Menu(t, into);
            else if (Is(t[0], "ACCELERATORS") && t.size() == 2) ok = Accelerators(t, into);
            else if (Is(t[0], "TOOLBAR") && (t.size() == 2 || t.size() == 4)) ok = ToolBar(t, into);
            else Fail("unknown statement '" + t[0].text + "'");
            if (!ok) {
                if (error) *error = Format("line %d: %s", m_line, m_why.c_str());
                return false;
            }
        }
        // Next returns false both at the end of the text and on a line that cannot be split; only
        // m_why tells them apart.
        if (!m_why.empty()) {
            if (error) *error = Format("line %d: %s", m_line, m_why.c_str());
            return false;
        }
        return true;
    }

private:
    // Gives one line's tokens. An empty list with a true result is a blank or comment line, which
    // callers must skip before they look at t[0].
    bool Next(std::vector<Token>* t) {
        t->clear();
        if (m_next >= m_lines.size()) return false;
        // Counts from 1 for messages and stays on the last line read, so a block without END is
        // reported at the end of the text.
        m_line = static_cast<int>(++m_next);
        if (!Tokenize(m_lines[m_next - 1], t, &m_why)) {
            t->clear();
            // Jumps to the end so that no enclosing block reads on after the error, while m_line
            // still names the bad line.
            m_next = m_lines.size();
            return false;
        }
        return true;
    }
    bool Fail(const std::string& why) {
        m_why = why;
        return false;
    }
    // Ids must fit 16 bits: 65535 passes, 65536 and -1 fail.
    bool Id(const Token& tok, UINT* id) {
        long v = 0;
        if (!ParseNumber(tok, &v) || v < 0 || v > 0xFFFF) return Fail("bad id '" + tok.text + "'");
        *id = static_cast<UINT>(v);
        return true;
    }

    bool StringTable(TextResources* into) {
        std::vector<Token> t;
        while (Next(&t)) {
            if (t.empty()) continue;
            if (Is(t[0], "END") && t.size() == 1) return true;
            UINT id = 0;
            if (t.size() != 2 || !t[1].quoted) return Fail("expected: id \"text\"");
            if (!Id(t[0], &id)) return false;
            into->strings[id] = t[1].text;
        }
        // A reason already set by Tokenize is kept; otherwise the text simply ended too early. The
        // other block methods do the same.
        return Fail(m_why.empty() ? "STRINGTABLE without END" : m_why);
    }

    // Calls itself for each POPUP, and the inner call consumes that pop-up's END, so nested blocks
    // pair up without a depth counter.
    bool MenuItems(std::vector<MenuItemTemplate>* items) {
        std::vector<Token> t;
        while (Next(&t)) {
            if (t.empty()) continue;
            if (Is(t[0], "END") && t.size() == 1) return true;
            MenuItemTemplate item;
            if (Is(t[0], "SEPARATOR") && t.size() == 1) {
                item.kind = MenuItemTemplate::Separator;
            } else if (Is(t[0], "POPUP") && t.size() == 2 && t[1].quoted) {
                item.kind = MenuItemTemplate::Popup;
                item.text = t[1].text;
                if (!MenuItems(&item.items)) return false;
            } else if (Is(t[0], "ITEM") && t.size() >= 3 && t[2].quoted) {
                if (!Id(t[1], &item.id)) return false;
                item.text = t[2].text;
                // Flags may come in any order after the text.
                for (size_t i = 3; i < t.size(); ++i) {
                    if (Is(t[i], "CHECKED")) item.checked = true;
                    else if (Is(t[i], "GRAYED")) item.grayed = true;
                    else return Fail("unknown item flag '" + t[i].text + "'");
                }
            } else {
                return Fail("expected ITEM, SEPARATOR, POPUP or END");
            }
            items->push_back(std::move(item));
        }
        return Fail(m_why.empty() ? "menu without END" : m_why);
    }

    bool Menu(const std::vector<Token>& head, TextResources* into) {
        MenuTemplate menu;
        if (!Id(head[1], &menu.id) || !MenuItems(&menu.items)) return false;
        into->menus[menu.id] = std::move(menu);
        return true;
    }

    bool Accelerators(const std::vector<Token>& head, TextResources* into) {
        AccelTable table;
        if (!Id(head[1], &table.id)) return false;
        std::vector<Token> t;
        while (Next(&t)) {
            if (t.empty()) continue;
            // The token count matters here: END alone closes the table, while "End 32786" binds
            // the End key.
            if (Is(t[0], "END") && t.size() == 1) {
                into->accels[table.id] = std::move(table);
                return true;
            }
            AccelEntry e;
            if (t.size() != 2 || t[0].quoted || !ParseAccelKey(t[0].text, &e))
                return Fail("expected: key command, as Ctrl+A 32786");
            if (!Id(t[1], &e.command)) return false;
            table.entries.push_back(e);
        }
        return Fail(m_why.empty() ? "ACCELERATORS without END" : m_why);
    }

    bool ToolBar(const std::vector<Token>& head, TextResources* into) {
        ToolBarTemplate bar;
        if (!Id(head[1], &bar.id)) return false;
        // Without a size the template's default of 16 by 16 stays. Run has already refused a
        // heading with only one of the two numbers.
        if (head.size() == 4) {
            long w = 0, h = 0;
            if (!ParseNumber(head[2], &w) || !ParseNumber(head[3], &h) || w <= 0 || h <= 0 || w > 256 || h > 256)
                return Fail("bad button size");
            bar.width = static_cast<int>(w);
            bar.height = static_cast<int>(h);
        }
        std::vector<Token> t;
        while (Next(&t)) {
            if (t.empty()) continue;
            if (Is(t[0], "END") && t.size() == 1) {
                into->toolbars[bar.id] = std::move(bar);
                return true;
            }
            if (Is(t[0], "SEPARATOR") && t.size() == 1) {
                // Separators share the list with command ids, as 0, which keeps the order of the
                // bar.
                bar.items.push_back(0);
                continue;
            }
            UINT id = 0;
            if (!Is(t[0], "BUTTON") || t.size() != 2) return Fail("expected BUTTON id, SEPARATOR or END");
            if (!Id(t[1], &id)) return false;
            bar.items.push_back(id);
        }
        return Fail(m_why.empty() ? "TOOLBAR without END" : m_why);
    }

    std::vector<std::string> m_lines;
    size_t m_next = 0;
    int m_line = 0;
    std::string m_why;
};

struct KeyName {
    const char* name;
    UINT key;
};
// Several names may map to one key, as Esc and Escape do. Names are compared without regard to
// case.
constexpr KeyName kKeys[] = {
    {"Enter", VK_RETURN}, {"Return", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Escape", VK_ESCAPE},
    {"Tab", VK_TAB},      {"Backspace", VK_BACK}, {"Space", VK_SPACE}, {"Insert", VK_INSERT},
    {"Ins", VK_INSERT},   {"Delete", VK_DELETE}, {"Del", VK_DELETE},   {"Home", VK_HOME},
    {"End", VK_END},      {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}, {"Left", VK_LEFT},
    {"Right", VK_RIGHT},  {"Up", VK_UP},         {"Down", VK_DOWN},
};

}  // namespace

// Strips modifiers from the left until no '+' with text after it remains, then reads the rest as
// the key. "Ctrl+Shift+F5" gives FCONTROL | FSHIFT (0x0C) and VK_F1 + 4. Works on a copy, so
// *entry is untouched on failure and its command is kept on success.
bool ParseAccelKey(const std::string& text, AccelEntry* entry) {
    AccelEntry e = *entry;
    e.modifiers = 0;
    std::string rest = text;
    for (;;) {
        const size_t plus = rest.find('+');
        // A '+' at the very end is not a separator; it stays in the rest, which then matches no
        // key.
        if (plus == std::string::npos || plus + 1 >= rest.size()) break;
        const std::string mod = rest.substr(0, plus);
        if (EqualsNoCase(mod, "Ctrl")) e.modifiers |= FCONTROL;
        else if (EqualsNoCase(mod, "Alt")) e.modifiers |= FALT;
        else if (EqualsNoCase(mod, "Shift")) e.modifiers |= FSHIFT;
        else return false;
        rest = rest.substr(plus + 1);
    }
    // Tested before the function keys, so a lone "F" is the letter. Letters are stored in upper
    // case, as virtual-key codes are.
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        e.key = static_cast<UINT>(std::toupper(static_cast<unsigned char>(rest[0])));
    } else if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f') &&
               rest.find_first_not_of("0123456789", 1) == std::string::npos && rest.size() <= 3) {
        const int n = std::atoi(rest.c_str() + 1);
        if (n < 1 || n > 24) return false;
        // The codes of F1 to F24 are consecutive, so F12 is VK_F1 + 11.
        e.key = VK_F1 + static_cast<UINT>(n - 1);
    } else {
        bool found = false;
        for (const KeyName& k : kKeys)
            if (EqualsNoCase(rest, k.name)) {
                e.key = k.key;
                found = true;
            }
        if (!found) return false;
    }
    *entry = e;
    return true;
}

namespace {

// Parses into a separate object first, so an error in the last line leaves the registry as it was.
// Entries replace those of the same id whole: a menu defined again is not combined with the old
// one.
bool Merge(const std::string& text, std::string* error) {
    TextResources parsed;
    Parser parser(text);
    if (!parser.Run(&parsed, error)) return false;
    // Uses Reg() directly, because R() itself calls this function while it loads.
    TextResources& r = Reg().resources;
    for (auto& [id, s] : parsed.strings) r.strings[id] = std::move(s);
    for (auto& [id, m] : parsed.menus) r.menus[id] = std::move(m);
    for (auto& [id, a] : parsed.accels) r.accels[id] = std::move(a);
    for (auto& [id, b] : parsed.toolbars) r.toolbars[id] = std::move(b);
    return true;
}

}  // namespace

bool AddResourceText(const std::string& text, std::string* error) {
    // Must come before Merge: a load that happened afterwards would reset the registry and lose
    // the added text.
    R();  // the embedded files first
    return Merge(text, error);
}

// Pointers handed out by the Find functions are invalid after this.
void ClearTextResources() { Reg() = Registry{}; }

// Returns a copy, which stays valid when the registry is reset.
std::optional<std::string> FindStringResource(UINT id) {
    auto it = R().strings.find(id);
    if (it == R().strings.end()) return std::nullopt;
    return it->second;
}

// A missing string and one defined as empty look the same here; FindStringResource tells them
// apart.
std::string LoadStringResource(UINT id) { return FindStringResource(id).value_or(std::string()); }

// The pointer leads into the registry, which keeps ownership. It lasts until the registry is
// cleared or the program changes; a later definition of the same id changes the menu behind it in
// place. The two lookups below follow the same rule.
const MenuTemplate* FindMenuTemplate(UINT id) {
    auto it = R().menus.find(id);
    return it == R().menus.end() ? nullptr : &it->second;
}

const AccelTable* FindAccelTable(UINT id) {
    auto it = R().accels.find(id);
    return it == R().accels.end() ? nullptr : &it->second;
}

const ToolBarTemplate* FindToolBarTemplate(UINT id) {
    auto it = R().toolbars.find(id);
    return it == R().toolbars.end() ? nullptr : &it->second;
}

}  // namespace plat
