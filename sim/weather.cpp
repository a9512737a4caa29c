#include "sim/weather.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "sim/table.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A slow wave around a base value.
double Wave(int64_t tMs, double base, double amplitude, double periodS, double phase = 0) {
    return base + amplitude * std::sin(2 * kPi * (tMs / 1000.0) / periodS + phase);
}

std::string Fixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

int Degrees(double v) {
    int d = static_cast<int>(std::lround(v)) % 360;
    return d < 0 ? d + 360 : d;
}

double WindSpeedMs(std::string_view id, int64_t t) {
    double avg = Wave(t, 3.2, 1.4, 97);
    if (id == "Sn") return avg * 0.55;
    if (id == "Sx") return avg * 1.45;
    return avg;
}

double AirTempC(int64_t t) { return Wave(t, 21.5, 1.2, 1800); }

std::optional<SimReading> Wind(std::string_view id, int64_t t, const SimCommandTable& s) {
    if (id == "Ao") return SimReading{Fixed(4 + 16 * WindSpeedMs("Sm", t) / 60, 2), "A"};  // 4-20 mA over 0-60 m/s
    if (id == "Dn" || id == "Dm" || id == "Dx") {
        double avg = Wave(t, 200, 40, 240);
        double d = id == "Dn" ? avg - 28 : id == "Dx" ? avg + 31 : avg;
        return SimReading{std::to_string(Degrees(d)), "D"};
    }
    if (id != "Sn" && id != "Sm" && id != "Sx") return std::nullopt;
    double ms = WindSpeedMs(id, t);
    std::string unit = s.Get("WU", "U");
    if (unit == "K") return SimReading{Fixed(ms * 3.6, 1), "K"};
    if (unit == "S") return SimReading{Fixed(ms * 2.23694, 1), "S"};
    if (unit == "N") return SimReading{Fixed(ms * 1.94384, 1), "N"};
    return SimReading{Fixed(ms, 1), "M"};
}

SimReading Temperature(double c, const SimCommandTable& s) {
    if (s.Get("TU", "T") == "F") return {Fixed(c * 9 / 5 + 32, 1), "F"};
    return {Fixed(c, 1), "C"};
}

std::optional<SimReading> Ptu(std::string_view id, int64_t t, const SimCommandTable& s) {
    if (id == "Ta") return Temperature(AirTempC(t), s);
    if (id == "Tp") return Temperature(AirTempC(t) + 1.8, s);
    if (id == "Ua") return SimReading{Fixed(Wave(t, 45, 6, 2400, 1), 1), "P"};
    if (id != "Pa") return std::nullopt;
    double hpa = Wave(t, 1013.2, 0.8, 3600, 2);
    std::string unit = s.Get("TU", "P");
    if (unit == "P") return SimReading{Fixed(hpa * 100, 0), "P"};
    if (unit == "B") return SimReading{Fixed(hpa / 1000, 4), "B"};
    if (unit == "M") return SimReading{Fixed(hpa * 0.750062, 1), "M"};
    if (unit == "I") return SimReading{Fixed(hpa * 0.0295300, 2), "I"};
    return SimReading{Fixed(hpa, 1), "H"};
}

// Light steady rain since power-up, no hail: the accumulation and duration
// counters grow with the device's time.
std::optional<SimReading> Precipitation(std::string_view id, int64_t t, const SimCommandTable& s) {
    const double intensityMmH = 0.6;
    bool inches = s.Get("RU", "U") == "I";
    std::string rainUnit = inches ? "I" : "M";
    const std::string hailSetting = s.Get("RU", "S");
    const std::string hailUnit = hailSetting.empty() ? "M" : hailSetting;
    if (id == "Rc") {
        double mm = intensityMmH * (t / 3600000.0);
        return SimReading{inches ? Fixed(mm / 25.4, 3) : Fixed(mm, 2), rainUnit};
    }
    if (id == "Rd") return SimReading{std::to_string(t / 1000), "s"};
    if (id == "Ri") return SimReading{inches ? Fixed(intensityMmH / 25.4, 3) : Fixed(intensityMmH, 1), rainUnit};
    if (id == "Rp") return SimReading{inches ? Fixed(2.1 / 25.4, 3) : Fixed(2.1, 1), rainUnit};
    if (id == "Hc" || id == "Hi" || id == "Hp") return SimReading{"0.0", hailUnit};
    if (id == "Hd") return SimReading{"0", "s"};
    return std::nullopt;
}

std::optional<SimReading> Analog(std::string_view id, int64_t t, const SimCommandTable& s) {
    if (id == "Sr") return SimReading{Fixed(std::fmax(0, Wave(t, 320, 180, 3000)), 1), "W"};
    if (id == "Tr") {
        SimReading r = Temperature(AirTempC(t) - 0.6, s);
        return r;
    }
    if (id == "Sl") return SimReading{Fixed(Wave(t, 1.25, 0.05, 900), 3), "V"};
    if (id == "Ra") return SimReading{"0.0", "M"};
    if (id == "Rt") return SimReading{Fixed(1000 * (1 + 0.003851 * (AirTempC(t) - 0.6)), 1), "O"};  // Pt1000 ohms
    return std::nullopt;
}

// The heating state letter by the heating temperature against the limits:
// "N" above the upper limit, "V" and "W" in the half-power bands, "F" at
// full power below the lower one; "N" while heating is off.
std::string HeatingState(double thC, const SimCommandTable& s) {
    if (s.Get("SU", "H") != "Y") return "N";
    double h = std::atof(s.Get("SF", "h").c_str());
    double m = std::atof(s.Get("SF", "m").c_str());
    double l = std::atof(s.Get("SF", "l").c_str());
    if (thC > h) return "N";
    if (thC > m) return "V";
    if (thC > l) return "W";
    return "F";
}

std::optional<SimReading> Supervisor(std::string_view id, int64_t t, const SimCommandTable& s) {
    double thC = AirTempC(t) + 3.1 + std::atof(s.Get("SF", "t").c_str());
    if (id == "Th") return SimReading{Fixed(thC, 1), "C"};
    if (id == "Vh") {
        bool on = s.Get("SU", "H") == "Y" && HeatingState(thC, s) != "N";
        return SimReading{Fixed(on ? Wave(t, 12.0, 0.1, 60) : 0.0, 1), HeatingState(thC, s)};
    }
    if (id == "Vs") return SimReading{Fixed(Wave(t, 12.2, 0.1, 300), 1), "V"};
    if (id == "Vr") return SimReading{Fixed(Wave(t, 3.480, 0.004, 600), 3), "V"};
    if (id == "Id") return SimReading{"0", ""};  // no error
    return std::nullopt;
}

void Append(std::string& out, double v, int decimals) {
    if (!out.empty()) out += ',';
    out += Fixed(v, decimals);
}

}  // namespace

std::optional<SimReading> SimWeather::Read(std::string_view id, int64_t tMs, const SimCommandTable& settings) {
    for (auto read : {Wind, Ptu, Precipitation, Analog, Supervisor})
        if (auto r = read(id, tMs, settings)) return r;
    return std::nullopt;
}

std::string SimWeather::TestFields(int testBits, int64_t t, const SimCommandTable& settings) {
    std::string out;
    switch (testBits) {
    case 1:  // six ultrasonic paths: time of flight (us), hits, errors, peak (mV)
        for (int path = 0; path < 6; ++path) {
            Append(out, Wave(t, 412.0 + path * 0.4, 0.6, 37, path), 2);
            Append(out, 64, 0);
            Append(out, 0, 0);
            Append(out, Wave(t, 880 + path * 15, 20, 53, path), 0);
        }
        break;
    case 4:  // frequencies (Hz): T ext, U ext, free 1, 33 pF, T int, P ext, free 2, 0 pF
        for (double base : {31250.0, 8012.0, 0.0, 12044.0, 31310.0, 25120.0, 0.0, 15010.0})
            Append(out, base == 0 ? 0 : Wave(t, base, base * 0.0004, 120), 1);
        break;
    case 8: {  // offsets (mV) of both channels, then three positive/negative amplitude pairs
        // A hit gives the channels about 46 and 54 mV at gain 1.00.
        const double positiveGain = std::atof(settings.Get("RF", "p").c_str());
        const double negativeGain = std::atof(settings.Get("RF", "n").c_str());
        Append(out, Wave(t, 12, 1, 30), 0);
        Append(out, Wave(t, -11, 1, 30), 0);
        for (int i = 0; i < 3; ++i) {
            Append(out, Wave(t, 46 - i * 4, 2, 17, i) * positiveGain, 1);
            Append(out, Wave(t, 54 - i * 4, 2, 17, i) * negativeGain, 1);
        }
        break;
    }
    case 16:  // six AD converter readings (mV)
        for (int i = 0; i < 6; ++i) Append(out, Wave(t, 400 + 300 * i, 4, 90, i), 1);
        break;
    case 32:  // voltages (V): 2500 mV and 3500 mV references, heating, supply
        Append(out, Wave(t, 2.5003, 0.0002, 60), 4);
        Append(out, Wave(t, 3.4996, 0.0002, 60), 4);
        Append(out, Wave(t, 12.0, 0.1, 60), 2);
        Append(out, Wave(t, 12.2, 0.1, 300), 2);
        break;
    default:
        break;
    }
    return out;
}
