#include "monitor/status_rules.h"

#include "platform/text.h"

const char* const kDisconnectedText = "Disconnected";
const char* const kConnectedStartText = "Connected 0:00:00";
const char* const kPortPaneInitialText = "Verav";

namespace {
constexpr long long kSecondsPerDay = 86400;
}

long long LocalSeconds(const plat::LocalTime& t) {
    plat::LocalTime whole = t;
    whole.millisecond = 0;
    return plat::LocalTimeToMs(whole) / 1000;
}

bool StatusTextDue(long long lastStatusSeconds, long long nowSeconds) {
    return (nowSeconds - lastStatusSeconds) % kSecondsPerDay >= 1;
}

std::string ConnectedText(long long connectSeconds, long long nowSeconds) {
    const long long span = (nowSeconds - connectSeconds) % kSecondsPerDay;
    return plat::Format("Connected %d:%2.2d:%2.2d", static_cast<int>(span / 3600), static_cast<int>(span / 60 % 60),
                        static_cast<int>(span % 60));
}
