// Names of files and folders as users' desktops spell them, in the system's
// bytes: the table that the path tests run every road of a name through.
//
//     for (const FileName& n : FileNames()) { SCOPED_TRACE(n.what); ... n.bytes ... }
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct FileName {
    const char* what;
    std::string bytes;  // the name on disk
    bool utf8;          // false: bytes that Qt shows with U+FFFD and cannot name
};

inline const std::vector<FileName>& FileNames() {
    static const std::vector<FileName> names = {
        {"ASCII", "Profiles", true},
        {"Finnish", "Ty\xC3\xB6p\xC3\xB6yt\xC3\xA4", true},                                   // Työpöytä
        {"Cyrillic", "\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B", true},  // Документы
        {"Polish", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", true},                               // Zażółć
        {"a blank", "My profiles", true},
        {"not UTF-8", "Ty\xF6p\xF6yt\xE4", false},  // Työpöytä in Windows-1252 bytes
    };
    return names;
}

// The row of the table that `what` names ("Cyrillic").
inline const FileName& FileNameOf(std::string_view what) {
    for (const FileName& n : FileNames())
        if (n.what == what) return n;
    throw std::invalid_argument("no file name row " + std::string(what));
}
