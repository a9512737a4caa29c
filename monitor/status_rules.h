// Texts of KVRMonitor's status bar and the view's once-a-second rule for the
// message pane (pane 0). Pane 1 (the port settings) is PortSettingsPaneText
// of settings_rules.h.
#pragma once

#include <string>

#include "platform/clock.h"

extern const char* const kDisconnectedText;     // "Disconnected"
extern const char* const kConnectedStartText;   // "Connected 0:00:00", on WM_KV_CONNECTED
extern const char* const kPortPaneInitialText;  // "Verav", pane 1 until the first idle update

// The view's timer 1 and its period.
constexpr unsigned kStatusTimerId = 1;
constexpr unsigned kStatusTimerMs = 100;

// Local date and time at one-second resolution, as seconds on the local scale
// (milliseconds dropped). The view keeps its connect time and last status time
// in this form; the last status time starts at 0, the date origin.
long long LocalSeconds(const plat::LocalTime& t);

// Whether a tick writes the message pane: the span from the last status time
// to now, its days not counted, is 1 second or more.
bool StatusTextDue(long long lastStatusSeconds, long long nowSeconds);

// "Connected %d:%2.2d:%2.2d" of the span from the connect time to now: hours
// (0 to 23, whole days not shown), minutes and seconds.
std::string ConnectedText(long long connectSeconds, long long nowSeconds);
