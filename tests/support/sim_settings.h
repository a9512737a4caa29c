// The simulated device's settings whole, for tests that compare what a
// device holds before and after a window:
//
//     const SimSettings before = SettingsOf(*sim);
//     ...
//     EXPECT_EQ(SettingsOf(*sim), before);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "sim/device.h"
#include "sim/virtual_device.h"

// The value of every property of every settings command, by (code, id).
using SimSettings = std::map<std::pair<std::string, std::string>, std::string>;

inline SimSettings SettingsOf(SimVirtualDevice& sim) {
    SimSettings values;
    sim.Script([&](SimDevice& d, int64_t) {
        for (const SimCommand& c : d.Table().Commands())
            if (SimCommandTable::IsSettingsCommand(c.name))
                for (const SimProperty& p : c.props) values[{c.name, p.id}] = p.value;
    });
    return values;
}
