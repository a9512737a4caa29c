#include "conf/view/view_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& bytes) {
    ReceivedLineAssembler assembler;
    std::vector<std::string> lines;
    for (char byte : bytes)
        if (auto line = assembler.Add(byte)) lines.push_back(*line);
    return lines;
}

TEST(ReceivedLines, EndAtLineFeedAndLoseOnlyTheCarriageReturnOfTheEnding) {
    struct Case { std::string bytes; std::vector<std::string> lines; };
    const Case cases[] = {
        {"abc\r\n", {"abc"}},
        {"abc\n", {"abc"}},                       // a bare LF keeps the last character
        {"0R1,Dm=027D\n", {"0R1,Dm=027D"}},
        {"a\rb\r\n", {"a\rb"}},                   // a CR inside the line stays
        {"abc\r\r\n", {"abc\r"}},
        {"\n", {""}},
        {"\r\n", {""}},
        {std::string("a\0b\r\n", 5), {"ab"}},     // a zero byte adds nothing
        {"0XU,M=P\r\n0TU,I=5\n", {"0XU,M=P", "0TU,I=5"}},
        {"no end", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.bytes;
}

TEST(ReceivedLines, KeepTheFirst4085CharactersOfALongLine) {
    EXPECT_EQ(Lines(std::string(5000, 'x') + "\r\n"), std::vector<std::string>{std::string(4085, 'x')});
    EXPECT_EQ(Lines(std::string(4084, 'x') + "\r\n"), std::vector<std::string>{std::string(4084, 'x')});
    // The assembler is empty again after a long line.
    EXPECT_EQ(Lines(std::string(5000, 'x') + "\nab\r\n").back(), "ab");
}

}  // namespace
