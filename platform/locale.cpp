/*
 * Finds the decimal separators of the environment's locale and rewrites typed numbers to use a
 * point. Both getters hand a category mask and a choosing function to one shared query, which
 * switches the calling thread's locale, reads it and switches back. Their result can serve as the
 * separator for DecimalSeparatorAsPoint.
 */
#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "platform/text.h"

namespace plat {

namespace {

std::string ChooseDecimalSeparator(const char* monetaryDecimalPoint, const char* decimalPoint) {
    if (monetaryDecimalPoint && monetaryDecimalPoint[0]) return monetaryDecimalPoint;
    if (decimalPoint && decimalPoint[0]) return decimalPoint;
    return ".";
}

// The separator that `choose` takes from the user's locale of the categories
// in `mask`, for this thread only and for the time of the query.
template <typename Choose>
std::string SeparatorOfUsersLocale(int mask, Choose choose) {
    // LC_CTYPE is loaded as well so that CODESET below names the encoding of the separator's
    // bytes.
    const locale_t user = ::newlocale(mask | LC_CTYPE_MASK, "", nullptr);
    // If newlocale fails, nothing is switched and the locale already in force answers.
    const locale_t previous = user ? ::uselocale(user) : nullptr;
    // Copied into a string before the locale is freed, as localeconv's pointers may not outlive
    // it.
    std::string separator = choose(*::localeconv());
    const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    if (user) {
        ::uselocale(previous);
        ::freelocale(user);
    }
    return utf8 ? Utf8ToCp1252(separator) : separator;
}

}  // namespace

std::string GetMonetaryDecimalSeparator() {
    return SeparatorOfUsersLocale(LC_MONETARY_MASK | LC_NUMERIC_MASK, [](const lconv& conv) {
        return ChooseDecimalSeparator(conv.mon_decimal_point, conv.decimal_point);
    });
}

std::string GetDecimalSeparator() {
    return SeparatorOfUsersLocale(LC_NUMERIC_MASK,
                                  [](const lconv& conv) { return ChooseDecimalSeparator(nullptr, conv.decimal_point); });
}

std::string DecimalSeparatorAsPoint(std::string_view text, std::string_view separator) {
    if (separator.empty() || separator == ".") return std::string(text);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // Near the end substr yields a shorter piece, which cannot match; "1,234,5" with "," gives
        // "1.234.5".
        if (text.substr(i, separator.size()) == separator) {
            out += '.';
            i += separator.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace plat
