/*
 * Builds lines from single bytes, keeping the unfinished one between calls.
 */
#include "conf/view/view_lines.h"

std::optional<std::string> ReceivedLineAssembler::Add(char byte) {
    if (byte == '\n') {
        std::string line;
        // Also empties m_line for the next line.
        line.swap(m_line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    if (byte != '\0' && m_line.size() < kMaxLineLength) m_line.push_back(byte);
    return std::nullopt;
}
