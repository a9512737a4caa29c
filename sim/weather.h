// The weather and the device's own measurements as the simulator makes them
// up: smooth, slow changes around realistic values, the same for the same
// time (no randomness), so that tests see reproducible lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SimCommandTable;

// One data field as the device reports it: the number as text and the unit
// or status letter that follows it in an ASCII data message.
struct SimReading {
    std::string value;
    std::string unit;
};

class SimWeather {
public:
    // Reading of a data field (Dn, Sm, Ta, Pa, Rc, Sr, Th, Vh ...) at the
    // device's time t (ms since power-up), in the units that the settings
    // select; nothing for a field id that the device does not measure.
    static std::optional<SimReading> Read(std::string_view id, int64_t tMs, const SimCommandTable& settings);

    // The raw readings of a sensor test ("XU", "T" = 1, 4, 8, 16, 32) at
    // time t, comma-separated: 24, 8, 8, 6 and 4 fields. The precipitation
    // test's amplitudes follow the channel gains ("RF", "p" / "n").
    static std::string TestFields(int testBits, int64_t tMs, const SimCommandTable& settings);
};
