// Texts of KVRMonitor's status bar and the view's once-a-second rule for the
// message pane (pane 0). Pane 1 (the port settings) is PortSettingsPaneText
// of settings_rules.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

extern const char* const kDisconnectedText;     // "Disconnected"
extern const char* const kConnectedStartText;   // "Connected 0:00:00", on WM_KV_CONNECTED
extern const char* const kPortPaneInitialText;  // "Verav", pane 1 until the first idle update

// The view's timer 1 and its period.
constexpr unsigned kStatusTimerId = 1;
constexpr unsigned kStatusTimerMs = 100;

// The time from a tick of timer 1 (at nowMs of the monotonic clock) to the
// next one: until the next whole second, when the connection time's text
// changes, but never less than kStatusTimerMs. The ticks stay at least
// 100 ms apart and the text still changes as the second changes, without a
// wake-up in between that would show nothing new.
unsigned StatusTimerDelayMs(int64_t nowMs);

// While the port is closed by a vanished device or a failed open, the view's
// timer 2 tries to open it again, once a kPortRetryMs, resolving its COM
// number to a path anew each time.
constexpr unsigned kPortRetryTimerId = 2;
constexpr unsigned kPortRetryMs = 1000;

// The message pane while a vanished device's port is closed:
// "COM%u is gone: trying to open it again".
std::string PortGoneText(unsigned port);

// The view keeps its connect time and last status time as whole seconds of
// the monotonic clock (MonotonicSeconds), so that a step of the local clock
// (summer time ending, the clock set) neither stops nor jumps the connection
// time; at one-second resolution the text changes as the second changes.
int64_t MonotonicSeconds();

// Whether a tick writes the message pane: the second has changed since the
// last status text, or there has been none yet.
bool StatusTextDue(std::optional<int64_t> lastStatusSeconds, int64_t nowSeconds);

// "Connected %d:%2.2d:%2.2d" of the seconds connected: hours (0 to 23, whole
// days not shown), minutes and seconds.
std::string ConnectedText(int64_t connectedSeconds);
