// CRC and checksums: the three-character CRC of the CRC protocols and the
// two-digit XOR checksum of NMEA sentences.
#include "engine/Crc16.h"
#include "engine/KVComFile.h"
#include "platform/text.h"

using namespace plat;

// Each Verify method recomputes its code through the matching Calc method and compares strings, so
// the received code must have exactly the form built here. No state is changed.
std::string KVComFile::CalcCrc(const std::string& text) const {
    CCrc16 crc;
    crc.Init();
    crc.m_polynomial = 0x8005;  // CRC-16/ARC
    crc.m_initial = 0;
    crc.m_finalXor = 0;
    crc.m_reflectInput = 1;
    crc.m_reflectOutput = 1;
    const uint16_t c = crc.Compute(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::string result;
    // Splits the 16 bits into 4, 6 and 6; the 0x40 keeps each character within 0x40 to 0x7F, clear
    // of commas and line ends. 0xBB3D becomes "Kl}".
    result += static_cast<char>((c >> 12) | 0x40);
    result += static_cast<char>(((c >> 6) & 0x3F) | 0x40);
    result += static_cast<char>((c & 0x3F) | 0x40);
    return result;
}

BOOL KVComFile::VerifyCrc(const std::string& text, const std::string& crc) const {
    // Here, and for composite "S", the CRC is not compared.
    if (m_protocol == "R") return TRUE;
    if (m_composite && m_protocol == "S") return TRUE;
    return CalcCrc(text) == crc ? TRUE : FALSE;
}

std::string KVComFile::CalcNmeaChecksum(const std::string& sentence) {
    const size_t dollar = sentence.find('$');
    const size_t start = dollar == std::string::npos ? 0 : dollar + 1;
    const size_t end = sentence.find('*');
    unsigned x = 0;
    // Without '*' nothing is summed and the result is "00"; "$AB*" gives 0x41 ^ 0x42, "03".
    if (end != std::string::npos)
        for (size_t i = start; i < end; ++i) x ^= static_cast<unsigned char>(sentence[i]);
    return Format("%02X", x & 0xFF);
}

BOOL KVComFile::VerifyNmeaChecksum(const std::string& sentence, const std::string& checksum) {
    // Case matters: "3a" does not match "3A".
    return CalcNmeaChecksum(sentence) == checksum ? TRUE : FALSE;
}
