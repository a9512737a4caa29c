// Every text the two programs show is 8-bit Windows-1252: no UTF-8 sequence
// may reach a window. The test reads what a window can get its text from:
// the resources of res/ as the platform loads them (strings, menus and
// dialog templates, converted from UTF-8 on load), the command dictionary
// (read as bytes), and the string literals of the programs' sources. A
// Windows-1252 text that holds a lead byte of UTF-8 followed by the right
// number of continuation bytes (the "Â" and "µ" of a micro sign written as
// UTF-8) is reported with where it stands.
#include <gtest/gtest.h>

#include <QDir>
#include <cctype>
#include <QFileInfo>
#include <QString>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/app_resources.h"
#include "platform/gui/dlgtemplate.h"
#include "platform/gui/resource.h"
#include "tests/support/file_bytes.h"
#include "sim/build_paths.h"

namespace {

// The first UTF-8 multi-byte sequence in the bytes, or npos.
size_t FindUtf8Sequence(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size()) continue;
        bool continued = true;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) continued = false;
        if (continued) return i;
    }
    return std::string::npos;
}

class Findings {
public:
    void Check(const std::string& where, const std::string& text) {
        if (FindUtf8Sequence(text) != std::string::npos) m_found.push_back(where + ": \"" + text + "\"");
    }
    std::string Report() const {
        std::string all;
        for (const std::string& f : m_found) all += f + "\n";
        return all;
    }
    bool Empty() const { return m_found.empty(); }

private:
    std::vector<std::string> m_found;
};

void CheckMenu(Findings& found, const std::string& where, const std::vector<plat::MenuItemTemplate>& items) {
    for (const plat::MenuItemTemplate& item : items) {
        found.Check(where, item.text);
        CheckMenu(found, where, item.items);
    }
}

void CheckResources(Findings& found, const std::string& program) {
    plat::SetResourceProgram(program);
    plat::ClearTextResources();
    for (plat::UINT id = 0; id <= 0xFFFF; ++id) {
        const std::string where = program + " resource " + std::to_string(id);
        if (const auto text = plat::FindStringResource(id)) found.Check(where + " (string)", *text);
        if (const plat::MenuTemplate* menu = plat::FindMenuTemplate(id)) CheckMenu(found, where + " (menu)", menu->items);
    }
    ASSERT_TRUE(plat::FindStringResource(57344)) << program << ": the program's title, so its texts were read";
    const QString folder = QString(":/res/%1/DIALOG").arg(QString::fromStdString(program));
    const QStringList dialogs = QDir(folder).entryList(QDir::Files);
    ASSERT_FALSE(dialogs.empty()) << program;
    for (const QString& file : dialogs) {
        const int id = QFileInfo(file).completeBaseName().toInt();
        const std::string where = program + " dialog " + std::to_string(id);
        plat::DlgTemplate dialog;
        std::string error;
        ASSERT_TRUE(plat::LoadDialogTemplate(id, dialog, error)) << where << ": " << error;
        found.Check(where, dialog.caption);
        for (const plat::DlgItemTemplate& item : dialog.items) {
            found.Check(where + " control " + std::to_string(item.id), item.text);
            for (const std::string& listItem : item.items) found.Check(where + " control " + std::to_string(item.id), listItem);
        }
    }
    plat::ClearTextResources();
}

// The string literals of a C++ source, each with its escapes as the compiler
// reads them (narrow literals; a universal character name becomes its UTF-8
// form, as it does in the program), and the line it starts on.
struct Literal {
    int line = 0;
    std::string bytes;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A universal character name's UTF-8 form, as a narrow literal holds it.
std::string Utf8Of(char32_t cp) { return QString::fromUcs4(&cp, 1).toUtf8().toStdString(); }

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether the R at `at` begins a raw literal (alone or after u8, u, U, L),
// not the end of a name.
bool RawPrefixStart(const std::string& s, size_t at) {
    size_t start = at;
    if (start >= 2 && s.compare(start - 2, 2, "u8") == 0) start -= 2;
    else if (start >= 1 && (s[start - 1] == 'u' || s[start - 1] == 'U' || s[start - 1] == 'L')) start -= 1;
    return start == 0 || !IsIdentifierChar(s[start - 1]);
}

std::vector<Literal> StringLiterals(const std::string& s) {
    std::vector<Literal> literals;
    int line = 1;
    size_t i = 0;
    auto skipTo = [&](size_t end) {
        for (; i < end && i < s.size(); ++i)
            if (s[i] == '\n') ++line;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            skipTo(s.find('\n', i));
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            skipTo(end == std::string::npos ? s.size() : end + 2);
        } else if (c == '\'') {
            // A character literal ('"', '\''), not the digit separator of 1'000.
            if (i > 0 && IsIdentifierChar(s[i - 1])) {
                ++i;
                continue;
            }
            for (++i; i < s.size() && s[i] != '\'' && s[i] != '\n'; ++i)
                if (s[i] == '\\') ++i;
            ++i;
        } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' && RawPrefixStart(s, i)) {
            const size_t open = s.find('(', i + 2);
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const size_t end = s.find(close, open);
            Literal lit{line, s.substr(open + 1, end - open - 1)};
            literals.push_back(lit);
            skipTo(end + close.size());
        } else if (c == '"') {
            Literal lit{line, {}};
            for (++i; i < s.size() && s[i] != '"' && s[i] != '\n'; ++i) {
                if (s[i] != '\\') {
                    lit.bytes += s[i];
                    continue;
                }
                const char e = s[++i];
                if (e == 'x') {
                    unsigned long v = 0;
                    while (i + 1 < s.size() && HexValue(s[i + 1]) >= 0) v = v * 16 + HexValue(s[++i]);
                    lit.bytes += static_cast<char>(v & 0xFF);
                } else if (e >= '0' && e <= '7') {
                    unsigned v = e - '0';
                    for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
                        v = v * 8 + (s[++i] - '0');
                    lit.bytes += static_cast<char>(v & 0xFF);
                } else if (e == 'u' || e == 'U') {
                    char32_t cp = 0;
                    for (int k = 0; k < (e == 'u' ? 4 : 8) && i + 1 < s.size(); ++k) cp = cp * 16 + HexValue(s[++i]);
                    lit.bytes += Utf8Of(cp);
                } else {
                    static const std::string simple = "n\nt\tr\ra\ab\bf\fv\v";
                    const size_t at = simple.find(e);
                    lit.bytes += at != std::string::npos && at % 2 == 0 ? simple[at + 1] : e;
                }
            }
            ++i;
            literals.push_back(std::move(lit));
        } else {
            ++i;
        }
    }
    return literals;
}

TEST(ShownTexts, TheLiteralScannerReadsEscapesAsTheCompilerDoes) {
    const std::vector<Literal> literals = StringLiterals(
        "// \"a comment\"\n"
        "const char* a = \"NE [\\xB5s]\", *b = \"\\u00b5\";\n"
        "char q = '\"'; /* \"more\" */ auto r = R\"x(\xC2\xB5)x\"; int n = 1'000; auto e = \"\\\"\\101\";\n");
    ASSERT_EQ(literals.size(), 4u);
    EXPECT_EQ(literals[0].bytes, "NE [\xB5s]");
    EXPECT_EQ(literals[1].bytes, "\xC2\xB5");
    EXPECT_EQ(literals[2].bytes, "\xC2\xB5");
    EXPECT_EQ(literals[2].line, 3);
    EXPECT_EQ(literals[3].bytes, "\"A");
    EXPECT_EQ(FindUtf8Sequence(literals[0].bytes), std::string::npos);
    EXPECT_EQ(FindUtf8Sequence("L\xE4het\xE4t 5 \xB0" "C"), std::string::npos);  // Windows-1252 text
    EXPECT_EQ(FindUtf8Sequence("5 \xC2\xB0" "C"), 2u);
}

TEST(ShownTexts, HoldNoUtf8Sequence) {
    Findings found;
    for (const char* program : {"conf", "monitor"}) CheckResources(found, program);

    const std::filesystem::path source = build_paths::SourceDir();
    found.Check("res/kvheron.xml", ReadFileBytes(source / "res" / "kvheron.xml"));
    for (const char* folder : {"conf", "monitor", "controls", "engine", "platform"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            const std::string relative = std::filesystem::relative(entry.path(), source).string();
            for (const Literal& lit : StringLiterals(ReadFileBytes(entry.path())))
                found.Check(relative + ":" + std::to_string(lit.line), lit.bytes);
        }
    }
    EXPECT_TRUE(found.Empty()) << "UTF-8 in texts of the programs (write Windows-1252, e.g. \"\\xB5\"):\n"
                               << found.Report();
}

}  // namespace
