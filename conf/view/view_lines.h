// Assembly of the bytes that the serial reader delivers to the main view
// into lines for KVComFile::MessageIn.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// A line ends at LF. The CR of a CR LF ending is dropped with it; a line
// that ends in a bare LF keeps all its characters, and a CR anywhere else
// stays in the text. A line keeps its first kMaxLineLength characters; the
// rest up to the LF is lost and the shortened line is still handed on. A
// zero byte adds nothing.
class ReceivedLineAssembler {
public:
    static constexpr size_t kMaxLineLength = 4085;

    // Takes one received byte; returns the finished line when it was an LF.
    std::optional<std::string> Add(char byte);

private:
    std::string m_line;
};
