/*
 * Supplies the status bar's texts and the timing that refreshes the connection time once a second.
 * Times are plain numbers from the monotonic clock, passed in by the caller.
 */
#include "monitor/status_rules.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/text.h"

const char* const kDisconnectedText = "Disconnected";
const char* const kConnectedStartText = "Connected 0:00:00";
const char* const kPortPaneInitialText = "Verav";

namespace {
constexpr int64_t kSecondsPerDay = 86400;
}

int64_t MonotonicSeconds() { return plat::NowMs() / 1000; }

unsigned StatusTimerDelayMs(int64_t nowMs) {
    // The double remainder keeps a negative time in range. At 12345 ms the wait is 655; at 12950
    // it is 50, raised to 100 below.
    const int64_t toNextSecond = 1000 - ((nowMs % 1000) + 1000) % 1000;
    return static_cast<unsigned>(std::max<int64_t>(kStatusTimerMs, toNextSecond));
}

bool StatusTextDue(std::optional<int64_t> lastStatusSeconds, int64_t nowSeconds) {
    return !lastStatusSeconds || nowSeconds - *lastStatusSeconds >= 1;
}

std::string ConnectedText(int64_t connectedSeconds) {
    // 90061 seconds leave 3661 after the whole day, shown as 1:01:01.
    const int64_t span = std::max<int64_t>(0, connectedSeconds) % kSecondsPerDay;
    return plat::Format("Connected %d:%2.2d:%2.2d", static_cast<int>(span / 3600), static_cast<int>(span / 60 % 60),
                        static_cast<int>(span % 60));
}

std::string PortGoneText(unsigned port) { return plat::Format("COM%u is gone: trying to open it again", port); }
