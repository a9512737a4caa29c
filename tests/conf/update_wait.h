// Waiting for a real child process (the stand-in loader) on the virtual
// clock: nothing in the program waits for the child, so a plain RunUntil would
// jump straight to its time-out. This runs the loop in small steps of virtual
// time until the child's messages have come (the child runs in real time
// meanwhile; the firmware update's timers only re-arm in that phase).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/message.h"

inline bool RunUntilChildDone(const std::function<bool()>& pred, int64_t maxVirtualMs = 10'000'000) {
    const int64_t start = plat::NowMs();
    while (!pred()) {
        if (plat::NowMs() - start > maxVirtualMs) return false;
        plat::RunFor(10);
    }
    return true;
}
