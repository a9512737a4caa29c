/*
 * Computes a CRC-16 either bit by bit or through a 256-entry table. The parameters are set first,
 * by Init or directly; Compute then needs nothing more, while ComputeTable reads entries that
 * BuildTable must have filled from the same parameters. Both start the shared register from the
 * initial value, so a call does not continue an earlier one.
 */
#include "engine/Crc16.h"

void CCrc16::Init() {
    m_polynomial = 0x1021;
    m_initial = 0xFFFF;
    m_finalXor = 0xFFFF;
    m_reflectInput = 1;
    m_reflectOutput = 1;
    m_register = m_initial;
}

uint8_t CCrc16::Reflect8(uint8_t value) {
    uint8_t result = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1u << bit)) result = static_cast<uint8_t>(result | (0x80u >> bit));
    return result;
}

uint16_t CCrc16::Reflect16(uint16_t value) {
    uint16_t result = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (value & (1u << bit)) result = static_cast<uint16_t>(result | (0x8000u >> bit));
    return result;
}

void CCrc16::UpdateByte(uint8_t byte) {
    if (m_reflectInput) byte = Reflect8(byte);
    m_register = static_cast<uint16_t>(m_register ^ (byte << 8));
    for (int i = 0; i < 8; ++i) {
        if (m_register & 0x8000)
            m_register = static_cast<uint16_t>((m_register << 1) ^ m_polynomial);
        else
            m_register = static_cast<uint16_t>(m_register << 1);
    }
}

uint16_t CCrc16::Finalise() {
    return static_cast<uint16_t>(m_finalXor ^ (m_reflectOutput ? Reflect16(m_register) : m_register));
}

uint16_t CCrc16::Compute(const uint8_t* bytes, size_t count) {
    m_register = m_initial;
    for (size_t i = 0; i < count; ++i) UpdateByte(bytes[i]);
    return Finalise();
}

// Runs the byte's eight steps from a zero register. With the Init parameters, index 1 reflects to
// 0x80, goes from 0x8000 to 0x9188 and is reflected back to 0x1189.
uint16_t CCrc16::TableEntry(int index) const {
    const uint8_t byte = static_cast<uint8_t>(index);
    uint16_t v = static_cast<uint16_t>((m_reflectInput ? Reflect8(byte) : byte) << 8);
    for (int i = 0; i < 8; ++i)
        v = static_cast<uint16_t>((v & 0x8000) ? (v << 1) ^ m_polynomial : v << 1);
    return m_reflectInput ? Reflect16(v) : v;
}

void CCrc16::BuildTable() {
    for (int i = 0; i < 256; ++i) m_table[i] = TableEntry(i);
}

uint16_t CCrc16::ComputeTable(const uint8_t* bytes, size_t count) {
    m_register = m_initial;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (m_reflectOutput)
            m_register = static_cast<uint16_t>(m_table[(m_register ^ b) & 0xFF] ^ (m_register >> 8));
        else
            m_register = static_cast<uint16_t>(m_table[((m_register >> 8) ^ b) & 0xFF] ^ (m_register << 8));
    }
    // Unlike Finalise, this leaves the final XOR in the register, so UpdateByte cannot carry on
    // from it.
    m_register = static_cast<uint16_t>(m_finalXor ^ m_register);
    return m_register;
}
