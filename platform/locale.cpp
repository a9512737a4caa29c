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

}  // namespace

std::string GetMonetaryDecimalSeparator() {
    // The user's locale for this thread only, for the time of the query.
    const locale_t user = ::newlocale(LC_MONETARY_MASK | LC_NUMERIC_MASK | LC_CTYPE_MASK, "", nullptr);
    const locale_t previous = user ? ::uselocale(user) : nullptr;
    const lconv* conv = ::localeconv();
    std::string separator = ChooseDecimalSeparator(conv->mon_decimal_point, conv->decimal_point);
    const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    if (user) {
        ::uselocale(previous);
        ::freelocale(user);
    }
    return utf8 ? Utf8ToCp1252(separator) : separator;
}

}  // namespace plat
