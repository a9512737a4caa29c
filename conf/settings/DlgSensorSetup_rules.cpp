/*
 * Works out, without touching a window, what the sensor dialog may enable, show, send and restore.
 * The caller gathers message selections and device values into two structs, and PlanSensorControls
 * turns them into one plan of flags for the opening state. Once the user changes a unit, counter
 * reset or report basis, the smaller functions answer from the text of the box. The unit functions
 * translate between a property's unit ids, their texts and box positions. Nothing here keeps state
 * except the help table, which is built once.
 */
#include "conf/settings/DlgSensorSetup_rules.h"

#include <cctype>
#include <climits>
#include <initializer_list>

#include "conf/settings/DlgConventions.h"

namespace {

constexpr int kTemplateId = 154;
constexpr int kMinOverflowLimit = 100;
constexpr int kMaxOverflowLimit = 65535;
constexpr int kAveragingFactor = 12;

bool Any(std::initializer_list<bool> values) {
    for (bool v : values)
        if (v) return true;
    return false;
}

}  // namespace

// All flags start false, so a branch that is skipped leaves its fields inactive. Only the wind
// fields are nested under their message; the temperature, pressure, rain and hail unit boxes
// follow the parameter selections and do not test ptuOn or rainOn.
SensorControlPlan PlanSensorControls(const SensorSelections& s, const SensorDeviceState& device) {
    SensorControlPlan plan;
    const auto& w = s.wind;
    const auto& r = s.rain;

    plan.windGroup = s.windOn;
    if (s.windOn) {
        plan.speedUnit = Any({w[3], w[4], w[5]});
        plan.samplingFrequency = device.hasSamplingFrequency;
        plan.gustAveraging = device.hasGustAveraging;
        plan.direction = Any({w[0], w[1], w[2]});
        plan.windUpdatePair = device.communicationMode != "S";
    }

    plan.ptuGroup = s.ptuOn;
    // Selected heating temperature is enough by itself, while the two PTU temperatures also need
    // the sensor to be present.
    plan.temperatureUnit = (Any({s.ptu[1], s.ptu[2]}) && s.temperatureSensor) || s.heatingTemperature;
    plan.pressureUnit = s.ptu[0];
    plan.ptuUpdatePair = s.ptuOn && device.protocol != "S";

    plan.rainGroup = s.rainOn;
    plan.rainUnit = Any({r[0], r[1], r[2], r[6]});
    plan.hailUnit = Any({r[3], r[4], r[5], r[7]});
    // Tests the device's stored id "T"; IsReportIntervalActive makes the same decision later from
    // the box's text "Time".
    plan.reportIntervalPair = s.rainOn && device.reportBasis == "T" && IsAutomaticProtocol(device.protocol);

    plan.okAndDefaults = s.windOn || s.ptuOn || s.rainOn;
    return plan;
}

bool IsAutomaticProtocol(const std::string& protocol) { return protocol == "A" || protocol == "a" || protocol == "N"; }

bool IsReportIntervalActive(const std::string& basisText, const std::string& protocol) {
    return basisText == "Time" && IsAutomaticProtocol(protocol);
}

// The scale is the divisor from the device's whole number to the shown one: 100 to 65535 shows as
// 0.100 to 65.535 in inches and 1.00 to 655.35 in millimetres. Scale, decimals and label must
// change together. Any other text, an empty one included, gets the metric scale.
OverflowScale RainOverflowScale(const std::string& rainUnitText) {
    if (rainUnitText == "Imperial") return {1000.0, "%.3lf", "Rain overflow reset (0.100 ... 65.535 in)"};
    return {100.0, "%.2lf", "Rain overflow reset (1.00 ... 655.35 mm)"};
}

// Both "Imperial" and "Hits" show the limit unscaled and without decimals; they differ only in the
// label. The byte B2 is a superscript two in the Windows Western code page.
OverflowScale HailOverflowScale(const std::string& hailUnitText) {
    if (hailUnitText == "Imperial") return {1.0, "%.lf", "Hail overflow reset (100 ... 65535 hits/in\xB2)"};
    if (hailUnitText == "Hits") return {1.0, "%.lf", "Hail overflow reset (100 ... 65535 hits)"};
    return {10.0, "%.1lf", "Hail overflow reset (10.0 ... 6553.5 hits/mm\xB2)"};
}

bool AreOverflowPairsActive(const std::string& counterResetText) { return counterResetText == "Overflow"; }

bool IsValidOverflowLimit(int limit) { return limit >= kMinOverflowLimit && limit <= kMaxOverflowLimit; }

int LimitAveragingTime(int averagingSeconds, int updateSeconds) {
    if (updateSeconds < 1) return averagingSeconds;
    // Multiplied as long long, since 12 times a large interval can exceed an int. With an interval
    // of 10 s the limit is 120, so 3600 becomes 120 and 60 stays. The cast back fits because the
    // limit is then below averagingSeconds.
    const long long limit = static_cast<long long>(kAveragingFactor) * updateSeconds;
    return averagingSeconds > limit ? static_cast<int>(limit) : averagingSeconds;
}

// A saved value of 0 means it was not known, and one unknown value blocks the restore of both.
// Saved 5 and 60 against 5 and 30 now gives true; saved 0 and 60 gives false.
bool NeedsWindRestore(int savedUpdate, int savedAveraging, int nowUpdate, int nowAveraging) {
    return savedUpdate != 0 && savedAveraging != 0 && (savedUpdate != nowUpdate || savedAveraging != nowAveraging);
}

// Unit ids count from 1. A text's position equals its id minus 1 only while every id up to the
// count is found, and UnitIndexOfId relies on that when its result selects an item in a box filled
// from this list.
std::vector<std::string> UnitTexts(const KVComProp& prop) {
    std::vector<std::string> texts;
    const CKVUnitList& units = prop.GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id)
        if (const KVComUnit* unit = units.FindByID(id)) texts.push_back(unit->GetDesc());
    return texts;
}

int UnitIndexOfId(const KVComProp& prop, const std::string& unitId) {
    const CKVUnitList& units = prop.GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id)
        if (const KVComUnit* unit = units.FindByID(id); unit && unit->GetID() == unitId) return id - 1;
    return -1;
}

// An empty optional keeps "no such text" apart from a unit whose id is itself an empty string.
std::optional<std::string> UnitIdOfText(const KVComProp& prop, const std::string& unitText) {
    const CKVUnitList& units = prop.GetUnits();
    for (int id = 1; id <= units.GetCount(); ++id)
        if (const KVComUnit* unit = units.FindByID(id); unit && unit->GetDesc() == unitText) return unit->GetID();
    return std::nullopt;
}

const plat::DWORD* SensorSetupHelpTable() {
    // Each field with its label (and slider) sharing the field's topic.
    struct Topic {
        int topicControl;
        std::initializer_list<int> controls;
    };
    // Built on the first call and not changed afterwards, so the returned pointer stays valid for
    // later calls.
    static const std::vector<plat::DWORD> table = [] {
        const Topic topics[] = {
            {1019, {1019}}, {1025, {1025}}, {1054, {1054}},
            {1234, {1791, 1234, 1081}}, {1469, {1803, 1469}}, {1466, {1792, 1466}}, {1473, {1804, 1473}},
            {1449, {1793, 1449, 1460}}, {1459, {1794, 1459, 1461}}, {1464, {1795, 1464}}, {1465, {1796, 1465}},
            {1462, {1797, 1462, 1463}}, {1467, {1798, 1467}}, {1470, {1799, 1470}}, {1471, {1800, 1471}},
            {1468, {1801, 1468}}, {1231, {1802, 1231, 1075}}, {1806, {1806, 1232, 1076}},
            {1805, {1805, 1233, 1077}},
        };
        std::vector<plat::DWORD> t;
        // Flattens each topic into pairs of control id and help id: the entry for 1234 gives three
        // pairs, for 1791, 1234 and 1081, all with the topic of 1234.
        for (const Topic& topic : topics)
            for (int control : topic.controls) {
                t.push_back(static_cast<plat::DWORD>(control));
                t.push_back(HelpTopicId(kTemplateId, topic.topicControl));
            }
        // The buttons take shared topics instead of ones derived from the template. The zero pair
        // must stay last, as it marks the end for the reader of the table.
        for (auto [control, topic] : {std::pair<int, plat::DWORD>{1, kHelpTopicOk}, {2, kHelpTopicCancel},
                                      {3, kHelpTopicDefaults}, {0, 0}}) {
            t.push_back(static_cast<plat::DWORD>(control));
            t.push_back(topic);
        }
        return t;
    }();
    return table.data();
}
