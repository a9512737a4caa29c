// CRC and checksums.
#include "engine/Crc16.h"
#include "engine_fixture.h"

namespace {

// Splits 16 bits into 4, 6 and 6 and sets bit 0x40 in each part, which makes them printable.
// 0xBB3D gives 0x4B, 0x6C, 0x7D, the "Kl}" expected below.
std::string Chars(uint16_t c) {
    return {static_cast<char>((c >> 12) | 0x40), static_cast<char>(((c >> 6) & 0x3F) | 0x40),
            static_cast<char>((c & 0x3F) | 0x40)};
}

TEST(Crc16, BitwiseAndTableFormsAgreeOnTheStandardCheck) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(check.data());
    struct Case {
        const char* name;
        uint16_t polynomial, initial, finalXor;
        int reflect;
        uint16_t expected;
    } cases[] = {
        {"X-25 (the defaults)", 0x1021, 0xFFFF, 0xFFFF, 1, 0x906E},
        {"ARC", 0x8005, 0x0000, 0x0000, 1, 0xBB3D},
        {"XMODEM", 0x1021, 0x0000, 0x0000, 0, 0x31C3},
    };
    for (const Case& c : cases) {
        CCrc16 crc;
        // Init sets the defaults, so the case's own parameters must be assigned after it.
        crc.Init();
        crc.m_polynomial = c.polynomial;
        crc.m_initial = c.initial;
        crc.m_finalXor = c.finalXor;
        crc.m_reflectInput = crc.m_reflectOutput = c.reflect;
        EXPECT_EQ(crc.Compute(bytes, check.size()), c.expected) << c.name;
        // The table is built from the parameters, so it has to be rebuilt after they change and
        // before ComputeTable.
        crc.BuildTable();
        EXPECT_EQ(crc.ComputeTable(bytes, check.size()), c.expected) << c.name;
    }
    EXPECT_EQ(CCrc16::Reflect8(0x01), 0x80);
    // Bits 0 and 1 move to bits 15 and 14.
    EXPECT_EQ(CCrc16::Reflect16(0x0003), 0xC000);
}

class CrcTest : public EngineTest {};

TEST_F(CrcTest, ThreeCharacterCrc) {
    struct Case {
        std::string text;
        std::string crc;
    } cases[] = {
        {"123456789", "Kl}"},
        {"", "@@@"},
        {"123456789", Chars(0xBB3D)},
        {"\xb0" "C", ""},  // 8-bit characters count as they are
    };
    for (const Case& c : cases) {
        const std::string crc = engine.CalcCrc(c.text);
        ASSERT_EQ(crc.size(), 3u);
        // The first character carries only four bits of the CRC, hence the range 0x40 to 0x4F.
        EXPECT_GE(static_cast<unsigned char>(crc[0]), 0x40);
        EXPECT_LE(static_cast<unsigned char>(crc[0]), 0x4F);
        // An empty expectation marks a text for which only the form is checked.
        if (!c.crc.empty()) {
            EXPECT_EQ(crc, c.crc) << c.text;
        }
    }
    // Without its top bit 0xB0 would be 0x30, the character '0', and both texts would give the
    // same CRC.
    EXPECT_NE(engine.CalcCrc("\xb0" "C"), engine.CalcCrc("0C"));
}

TEST_F(CrcTest, VerificationByProtocol) {
    struct Case {
        const char* protocol;
        bool composite;
        const char* crc;
        plat::BOOL expected;
    } cases[] = {
        {"a", false, "Kl}", plat::TRUE},  {"a", false, "kL}", plat::FALSE}, {"p", false, "Kl", plat::FALSE},
        {"R", false, "xxx", plat::TRUE},  {"S", true, "xxx", plat::TRUE},   {"S", false, "xxx", plat::FALSE},
        {"", false, "Kl}", plat::TRUE},
    };
    // Protocol and composite are set for each case because the engine keeps them between calls.
    // "R" accepts any CRC and "S" does so only when composite, while "a" and the empty protocol
    // compare the characters, including their case.
    for (const Case& c : cases) {
        engine.SetProtocol(c.protocol);
        engine.SetComposite(c.composite);
        EXPECT_EQ(engine.VerifyCrc("123456789", c.crc), c.expected) << c.protocol << " " << c.crc;
    }
}

// The sum is the XOR of the characters, written as two upper-case hex digits: 'A' ^ 'B' is 0x41 ^
// 0x42 = 03. What stands before "$" or after "*" doesn't count.
TEST(NmeaChecksum, XorBetweenDollarAndStar) {
    struct Case {
        const char* sentence;
        const char* checksum;
    } cases[] = {
        {"$--WIQ,XDR*2D", "2D"},
        {"$--WIQ,MWV*2F", "2F"},
        {"$--WIQ,XDR", "00"},       // no "*": nothing is summed
        {"AB*", "03"},              // no "$": from the first character
        {"x$AB*00", "03"},
        {"$*", "00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KVComFile::CalcNmeaChecksum(c.sentence), c.checksum) << c.sentence;
        EXPECT_TRUE(KVComFile::VerifyNmeaChecksum(c.sentence, c.checksum)) << c.sentence;
    }
    // The comparison is exact, so the same value in lower case is refused.
    EXPECT_FALSE(KVComFile::VerifyNmeaChecksum("$--WIQ,XDR*2D", "2d"));
}

}  // namespace
