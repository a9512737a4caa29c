/*
 * Pins the simulator's CRC and checksum text to fixed answers.
 */
#include "sim/crc.h"

#include <gtest/gtest.h>

TEST(SimCrc, ThreeCharacterCrc) {
    // The CRC splits into 4, 6 and 6 bits, each plus 0x40: 0xB, 0x2C, 0x3D.
    EXPECT_EQ(SimCrc3("123456789"), "Kl}");  // CRC-16/ARC 0xBB3D
    EXPECT_EQ(SimCrc3(""), "@@@");
}

TEST(SimCrc, NmeaChecksum) {
    // The XOR leaves out "$" and everything from "*".
    EXPECT_EQ(SimNmeaChecksum("$--WIQ,XDR*2D"), "2D");
    EXPECT_EQ(SimNmeaChecksum("$--WIQ,MWV*2F"), "2F");
    EXPECT_EQ(SimNmeaSentence("--WIQ,XDR"), "$--WIQ,XDR*2D");
}
