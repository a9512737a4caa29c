/*
 * Converts between Windows-1252 bytes, Unicode code points and UTF-8, carries path bytes unchanged
 * inside shown texts, and offers formatting, ASCII case and trimming helpers. Both directions of
 * the code page conversion rest on one table for the bytes 0x80 to 0x9F; the other bytes equal
 * their code points. ShownPath puts markers round a path, SplitShownPaths undoes this, and
 * PathOfText joins the resulting pieces into a file name. The functions keep no state between
 * calls and return new values.
 */
#include "platform/text.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace plat {

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The measuring call uses up the list it is given, so it gets a copy and args stays fresh for
    // the call that writes.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    // A negative result is a formatting error and zero an empty text; both return an empty string.
    // The buffer has one more byte for the terminator, which is not copied to the result.
    if (needed > 0) {
        std::vector<char> buf(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, args);
        out.assign(buf.data(), static_cast<size_t>(needed));
    }
    va_end(args);
    return out;
}

namespace {

// Unicode code points of the bytes 0x80..0x9F in Windows-1252.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Exact lookup without best fit. '?' means both the question mark and no match, so a caller that
// must tell them apart has to look at cp too.
char ToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

// The character that cp is built on, by Unicode's decomposition (a letter
// with its marks, a wide or narrow form): 0 when there is none.
char32_t BaseCharacter(char32_t cp) {
    if (cp > 0x10FFFF) return 0;
    const QChar::Decomposition tag = QChar::decompositionTag(cp);
    if (tag == QChar::NoDecomposition) return 0;
    const QString parts = QChar::decomposition(cp);
    if (parts.isEmpty()) return 0;
    // A compatibility form counts only when it stands for one character.
    if (tag != QChar::Canonical && parts.toUcs4().size() != 1) return 0;
    // In a canonical decomposition the base comes first and its marks follow, so the marks are
    // dropped here.
    return parts.toUcs4().front();
}

// A letter or digit of the code page: the only bytes a best fit gives, so
// that no character becomes one that means something in a file ('=', '[').
bool IsLetterOrDigit(unsigned char c) {
    // Setting bit 0x20 folds capitals onto small letters, so one range test covers both.
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    // 0xD7 and 0xF7 are the multiplication and division signs, which lie among the accented
    // letters.
    if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
    return c == 0x83 || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte; }

char CodePointToCp1252(char32_t cp, bool* exact) {
    char byte = ToCp1252(cp);
    const bool itself = byte != '?' || cp == '?';
    // Goes down from base to base until one has a byte or no decomposition is left, since a base
    // may itself lie outside the code page.
    char32_t base = cp;
    while (!itself && byte == '?' && (base = BaseCharacter(base)) != 0) byte = ToCp1252(base);
    // U+2260 (not equal) is built on '=', which the loop finds; this test turns it back into '?'.
    if (!itself && !IsLetterOrDigit(static_cast<unsigned char>(byte))) byte = '?';
    if (exact) *exact = itself;
    return byte;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: as a negative char, a byte above 0x7F would pass the ASCII test
    // below.
    for (unsigned char c : text) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0xA0) AppendUtf8(out, kHigh[c - 0x80]);
        else AppendUtf8(out, c);
    }
    return out;
}

// Takes only exact matches through ToCp1252, so U+0100 gives '?' here, whereas CodePointToCp1252
// gives 'A'.
std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        size_t len = 1;
        if (c < 0x80) { cp = c; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { out += '?'; ++i; continue; }
        // A sequence that claims more bytes than are left ends the conversion, with one '?' for
        // the whole remainder.
        if (i + len > text.size()) { out += '?'; break; }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is given up, and decoding resumes right behind it: C3 41 gives "?A".
        if (!ok) { out += '?'; ++i; continue; }
        out += ToCp1252(cp);
        i += len;
    }
    return out;
}

std::string ShownPath(std::string_view path) {
    bool plain = true;
    // Control bytes are not plain, so a path that holds a marker byte always takes the escaped
    // form below.
    for (unsigned char c : path) plain = plain && c >= 0x20 && c < 0x7F && c != '&';
    if (plain) return std::string(path);
    std::string out(1, kPathBegin);
    for (char c : path) {
        if (c == kPathBegin || c == kPathEnd) out += kPathBegin;
        out += c;
    }
    return out + kPathEnd;
}

std::vector<TextPiece> SplitShownPaths(std::string_view text) {
    std::vector<TextPiece> pieces;
    // Drops empty pieces and joins neighbours of the same kind, so two paths shown back to back
    // come out as one piece.
    const auto add = [&](std::string bytes, bool isPath) {
        if (bytes.empty()) return;
        if (!pieces.empty() && pieces.back().isPath == isPath) pieces.back().bytes += bytes;
        else pieces.push_back({std::move(bytes), isPath});
    };
    size_t i = 0;
    while (i < text.size()) {
        const size_t begin = text.find(kPathBegin, i);
        if (begin == std::string_view::npos) break;
        std::string path;
        size_t at = begin + 1;
        for (; at < text.size() && text[at] != kPathEnd; ++at) {
            if (text[at] == kPathBegin && at + 1 < text.size()) ++at;  // an escaped SO or SI
            path += text[at];
        }
        // Nothing of this round has been added yet and i still stands before the marker, so the
        // final add takes the marker and all that follows as text.
        if (at >= text.size()) break;  // not ended: text
        add(std::string(text.substr(i, begin - i)), false);
        add(std::move(path), true);
        i = at + 1;
    }
    add(std::string(text.substr(i)), false);
    return pieces;
}

std::string PathOfText(std::string_view text) {
    std::string path;
    // Path bytes skip the conversion, which would encode their UTF-8 a second time.
    for (const TextPiece& piece : SplitShownPaths(text)) path += piece.isPath ? piece.bytes : Cp1252ToUtf8(piece.bytes);
    return path;
}

std::string ToUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        // Compares unsigned, so bytes above 0x7F sort behind ASCII whatever the sign of char.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    // With a common prefix the shorter text comes first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

std::string Trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace plat
