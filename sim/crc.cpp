/*
 * Computes check characters for text: a 16-bit CRC packed into three characters, and the NMEA XOR
 * checksum as two hex digits, which SimNmeaSentence appends after framing the body.
 */
#include "sim/crc.h"

#include <cstdint>

std::string SimCrc3(std::string_view text) {
    // Reflected polynomial 0x8005, initial value 0, no final XOR.
    uint16_t crc = 0;
    for (unsigned char byte : text) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    std::string out(3, '\0');
    // The bits split 4, 6 and 6, highest first, and 0x40 lifts each part to 0x40 or above: 0xBB3D
    // gives "Kl}".
    out[0] = static_cast<char>(0x40 | (crc >> 12));
    out[1] = static_cast<char>(0x40 | ((crc >> 6) & 0x3F));
    out[2] = static_cast<char>(0x40 | (crc & 0x3F));
    return out;
}

std::string SimNmeaChecksum(std::string_view sentence) {
    size_t start = sentence.find('$');
    // Neither '$' nor '*' is summed; without them the sum covers the whole text.
    start = start == std::string_view::npos ? 0 : start + 1;
    size_t end = sentence.find('*', start);
    if (end == std::string_view::npos) end = sentence.size();
    unsigned x = 0;
    for (size_t i = start; i < end; ++i) x ^= static_cast<unsigned char>(sentence[i]);
    static const char hex[] = "0123456789ABCDEF";
    return {hex[(x >> 4) & 0xF], hex[x & 0xF]};
}

std::string SimNmeaSentence(std::string_view body) {
    std::string s = "$";
    s += body;
    return s + "*" + SimNmeaChecksum(s);
}
