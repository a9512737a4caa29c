// Check characters of the device's line protocols, computed on the device's
// side. The simulator keeps its own copy on purpose: test equipment that
// shared the program's CRC code could not catch a fault in it.
#pragma once

#include <string>
#include <string_view>

// CRC-16/ARC of the bytes, written as three printable characters:
// c >> 12, (c >> 6) & 0x3F and c & 0x3F, each ORed with 0x40.
std::string SimCrc3(std::string_view text);

// The two upper-case hexadecimal digits of the XOR of the characters between
// the first "$" (or the start) and the first "*" (or the end) of a sentence.
std::string SimNmeaChecksum(std::string_view sentence);

// "$" + body + "*" + checksum of the body.
std::string SimNmeaSentence(std::string_view body);
