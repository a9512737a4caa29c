// Readable gtest output for the monitor's settings.
#pragma once

#include <ostream>

#include "monitor/settings_rules.h"

inline void PrintTo(const MonitorSettings& s, std::ostream* os) {
    *os << "{" << s.port << ", " << s.baudRate << ", " << s.parity << ", " << s.dataBits << ", " << s.stopBits
        << ", LogFile " << s.logFile << ", ShowCrLf " << s.showCrLf << "}";
}
