// A configurable CRC-16 calculator, bitwise and table-driven. The engine's
// three-character CRC uses it with the CRC-16/ARC parameters.
#pragma once

#include <cstddef>
#include <cstdint>

class CCrc16 {
public:
    // The generic defaults (CRC-16/IBM-SDLC, also called X-25).
    void Init();
    static uint8_t Reflect8(uint8_t value);
    static uint16_t Reflect16(uint16_t value);
    void UpdateByte(uint8_t byte);
    uint16_t Finalise();
    uint16_t Compute(const uint8_t* bytes, size_t count);
    uint16_t TableEntry(int index) const;
    void BuildTable();
    uint16_t ComputeTable(const uint8_t* bytes, size_t count);

    uint16_t m_register = 0;
    uint16_t m_initial = 0;
    uint16_t m_polynomial = 0;
    int m_reflectInput = 0;
    int m_reflectOutput = 0;
    uint16_t m_finalXor = 0;
    uint16_t m_table[256] = {};
};
