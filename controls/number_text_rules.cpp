/*
 * Reads numbers from text and formats them with a caller's printf format. The readers come in two
 * kinds: strict ones that return nullopt unless the whole text is a number, and leading ones that
 * take the number at the start and give 0 when there is none. DecimalNumberLength defines the
 * accepted decimal syntax for ReadDecimalNumber and ReadLeadingDecimal, which convert in the C
 * locale. FormatNumber does not pass the caller's format to printf as it stands: it is taken apart
 * and rebuilt first, so the conversion matches the argument type.
 */
#include "controls/number_text_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Created on the first call and kept for the life of the program, so callers must not free it.
locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// vsnprintf in the C locale, whatever the program's locale is.
std::string FormatInCLocale(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatInCLocale(const char* fmt, ...) {
    // uselocale switches the calling thread only, and the previous locale must be put back before
    // returning.
    locale_t previous = uselocale(CLocale());
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and the original is left
    // for the real pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // One extra byte for the terminator that vsnprintf writes; it is cut off again afterwards.
        // A failed or empty result gives an empty string.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    uselocale(previous);
    return out;
}

// One printf conversion found in a format: the text before and after it,
// and the conversion rebuilt from its flags, width and precision.
struct Conversion {
    std::string before, flagsWidthPrecision, after;
    char type = 0;  // 'd', 'i', 'u', 'x', 'X', 'o' or 'f', 'F', 'e', 'E', 'g', 'G'
};

// Accepts a format with exactly one numeric conversion. None, a second one, or another type such
// as %s or a "*" width gives nullopt, since only one number is ever passed along.
std::optional<Conversion> FindSingleConversion(const std::string& fmt) {
    Conversion conv;
    bool found = false;
    size_t i = 0;
    std::string* literal = &conv.before;
    while (i < fmt.size()) {
        if (fmt[i] != '%') { *literal += fmt[i++]; continue; }
        // The escape stays doubled because before and after go through printf again: "%d%%" must
        // still end in "%%" there.
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') { *literal += "%%"; i += 2; continue; }
        if (found) return std::nullopt;
        ++i;
        size_t start = i;
        while (i < fmt.size() && std::string_view("-+ #0").find(fmt[i]) != std::string_view::npos) ++i;
        while (i < fmt.size() && IsDigit(fmt[i])) ++i;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            while (i < fmt.size() && IsDigit(fmt[i])) ++i;
        }
        // Taken before the length letters are skipped, so "%5.1lf" leaves "5.1" and the type 'f'.
        conv.flagsWidthPrecision = fmt.substr(start, i - start);
        while (i < fmt.size() && (fmt[i] == 'l' || fmt[i] == 'h' || fmt[i] == 'L')) ++i;  // the length is ours to choose
        if (i >= fmt.size() || std::string_view("diuxXofFeEgG").find(fmt[i]) == std::string_view::npos) return std::nullopt;
        conv.type = fmt[i++];
        found = true;
        literal = &conv.after;
    }
    if (!found) return std::nullopt;
    return conv;
}

}  // namespace

std::string SqueezeAndLower(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        // Only ASCII letters are lowered; other bytes pass unchanged, whatever the locale.
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// An optional sign and then digits to the end of the text; spaces, an empty text or a lone sign
// give nullopt. The magnitude saturates at limit, so "-1234" with limit 1000 gives -1000.
std::optional<long long> ReadWholeInteger(std::string_view text, long long limit) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        // Once the limit is reached the value stays there, but later characters are still checked.
        // The limit times ten must fit in long long, as the product is formed before the cut.
        if (value < limit) value = std::min(limit, value * 10 + (text[i] - '0'));
    }
    return negative ? -value : value;
}

long long ReadLeadingInteger(std::string_view text, long long limit) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // Text without digits passes an empty string or a lone sign on, which comes back as nullopt
    // and becomes 0.
    return ReadWholeInteger(text.substr(start, i - start), limit).value_or(0);
}

// Returns how many characters from the start form a number, or 0 for none. "5." and ".5" count,
// "." does not; leading spaces are the caller's to skip.
size_t DecimalNumberLength(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t intDigits = 0, fracDigits = 0;
    while (i < text.size() && IsDigit(text[i])) { ++i; ++intDigits; }
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        while (j < text.size() && IsDigit(text[j])) { ++j; ++fracDigits; }
        if (intDigits + fracDigits > 0) i = j;
    }
    if (intDigits + fracDigits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < text.size() && IsDigit(text[j])) { ++j; ++expDigits; }
        // An exponent counts only with digits: "12e+" has length 2, while "12e+3" has length 5.
        if (expDigits > 0) i = j;
    }
    return i;
}

namespace {
double ConvertDecimal(std::string_view number) {
    // A string_view need not end in a null character, which strtod_l requires, so the text is
    // copied.
    std::string s(number);
    return strtod_l(s.c_str(), nullptr, CLocale());
}
}  // namespace

std::optional<double> ReadDecimalNumber(std::string_view text) {
    size_t start = 0, end = text.size();
    while (start < end && IsSpace(text[start])) ++start;
    while (end > start && IsSpace(text[end - 1])) --end;
    std::string_view body = text.substr(start, end - start);
    size_t n = DecimalNumberLength(body);
    // Anything left over after the number refuses the text: " 1.5 " reads as 1.5, "1.5x" does not.
    if (n == 0 || n != body.size()) return std::nullopt;
    return ConvertDecimal(body);
}

double ReadLeadingDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::string_view rest = text.substr(i);
    size_t n = DecimalNumberLength(rest);
    return n == 0 ? 0.0 : ConvertDecimal(rest.substr(0, n));
}

// Formats that FindSingleConversion refuses, and infinities or NaN, fall back to "%g".
std::string FormatNumber(const std::string& format, double value) {
    std::optional<Conversion> conv = FindSingleConversion(format);
    if (!conv || !std::isfinite(value)) return FormatInCLocale("%g", value);
    std::string spec = conv->before + "%" + conv->flagsWidthPrecision;
    if (std::string_view("diuxXo").find(conv->type) != std::string_view::npos) {
        double rounded = std::round(value);
        // A cast of a double outside the long long range is undefined, so the value is held at
        // 9.2e18 on either side, just inside that range.
        long long n = rounded >= 9.2e18 ? 9200000000000000000LL : rounded <= -9.2e18 ? -9200000000000000000LL
                                                                                       : static_cast<long long>(rounded);
        // The argument is a long long, so "%5d" becomes "%5lld". The value was rounded half away
        // from zero: 2.5 prints as 3.
        spec += "ll";
        spec += conv->type;
        spec += conv->after;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        return FormatInCLocale(spec.c_str(), n);
    }
    spec += conv->type;
    spec += conv->after;
    return FormatInCLocale(spec.c_str(), value);
#pragma GCC diagnostic pop
}

// Unlike ReadLeadingDecimal it takes no exponent, so "1e3" gives 1, and it skips only spaces and
// tabs.
double LeadingDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
    }
    if (!digits) return 0.0;
    return std::strtod(text.substr(start, i - start).c_str(), nullptr);
}
