// The rules of the sensor settings dialog (CDlgSensorSetup), free of any
// window: which fields are active for the device's message selections,
// sensors and protocol, the scales of the overflow limits by unit, the
// averaging-time limit, the restore on Cancel, the unit choices of a
// property and the help popup table.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "conf/settings/settings_values.h"
#include "engine/KVComList.h"
#include "platform/types.h"

// Control ids of template 154.
enum : int {
    IDC_SENS_WIND_GROUP = 1019,
    IDC_SENS_PTU_GROUP = 1025,
    IDC_SENS_RAIN_GROUP = 1054,
    IDC_SENS_DEFAULTS = 3,
    IDC_SENS_GUST_BOX = 1469,
    IDC_SENS_SPEED_UNIT_BOX = 1466,
    IDC_SENS_SAMPLING_BOX = 1473,
    IDC_SENS_DIRECTION_SLIDER = 1234,
    IDC_SENS_DIRECTION_EDIT = 1081,
    IDC_SENS_AVERAGING_SLIDER = 1449,
    IDC_SENS_AVERAGING_EDIT = 1460,
    IDC_SENS_WIND_UPDATE_SLIDER = 1459,
    IDC_SENS_WIND_UPDATE_EDIT = 1461,
    IDC_SENS_TEMPERATURE_UNIT_BOX = 1464,
    IDC_SENS_PRESSURE_UNIT_BOX = 1465,
    IDC_SENS_PTU_UPDATE_SLIDER = 1462,
    IDC_SENS_PTU_UPDATE_EDIT = 1463,
    IDC_SENS_RAIN_UNIT_BOX = 1467,
    IDC_SENS_HAIL_UNIT_BOX = 1470,
    IDC_SENS_COUNTER_RESET_BOX = 1471,
    IDC_SENS_REPORT_BASIS_BOX = 1468,
    IDC_SENS_REPORT_INTERVAL_SLIDER = 1231,
    IDC_SENS_REPORT_INTERVAL_EDIT = 1075,
    IDC_SENS_RAIN_LIMIT_SLIDER = 1232,
    IDC_SENS_RAIN_LIMIT_EDIT = 1076,
    IDC_SENS_RAIN_LIMIT_LABEL = 1806,
    IDC_SENS_HAIL_LIMIT_SLIDER = 1233,
    IDC_SENS_HAIL_LIMIT_EDIT = 1077,
    IDC_SENS_HAIL_LIMIT_LABEL = 1805,
};

// Notify ids of the pairs that send at once.
constexpr int kAveragingNotifyId = 101;
constexpr int kWindUpdateNotifyId = 102;

// The device's message selections as the dialog asks them of the engine:
// a message is on when KVComFile::GetCommandState(code, 0) is not 0, a
// parameter selected when KVComFile::IsParameterSelected(code, p, 0) is not 0.
struct SensorSelections {
    bool windOn = false;                  // "R1"
    bool ptuOn = false;                   // "R2"
    bool rainOn = false;                  // "R3"
    std::array<bool, 6> wind{};           // ("R1", 0..5): direction min/avg/max, speed min/avg/max
    std::array<bool, 3> ptu{};            // ("R2", 0..2): pressure, air temperature, pressure ref. temperature
    std::array<bool, 8> rain{};           // ("R3", 0..7): rain acc/dur/int, hail acc/dur/int, rain peak, hail peak
    bool heatingTemperature = false;      // ("SU", 0)
    bool temperatureSensor = false;       // ("XF", 3): the temperature sensor is present
};

// The device's values that the enabling depends on.
struct SensorDeviceState {
    std::string protocol;                 // KVComFile::GetProtocol
    std::string communicationMode;        // ("XU", "M")
    bool hasSamplingFrequency = false;    // the dictionary's ("WU", "F") is not empty
    bool hasGustAveraging = false;        // KVComFile::GetValue("WU", "G") is not empty
    std::string reportBasis;              // ("RU", "M")
};

// What the dialog shows active when it opens with the link up. A box that
// is active is filled from the device; an inactive one is disabled. A group
// that is off has its pairs at position 1, emptied and disabled.
struct SensorControlPlan {
    bool windGroup = false;        // pairs 1449/1460 and 1459/1461 filled, direction filled
    bool speedUnit = false;        // box 1466
    bool samplingFrequency = false;  // box 1473
    bool gustAveraging = false;    // box 1469
    bool direction = false;        // pair 1234/1081
    bool windUpdatePair = false;   // pair 1459/1461
    bool ptuGroup = false;         // pair 1462/1463 filled
    bool temperatureUnit = false;  // box 1464
    bool pressureUnit = false;     // box 1465
    bool ptuUpdatePair = false;    // pair 1462/1463
    bool rainGroup = false;        // boxes 1468 and 1471 filled, pair 1231/1075 filled
    bool rainUnit = false;         // box 1467
    bool hailUnit = false;         // box 1470
    bool reportIntervalPair = false;  // pair 1231/1075
    bool okAndDefaults = false;    // some group is on
    bool operator==(const SensorControlPlan&) const = default;
};
SensorControlPlan PlanSensorControls(const SensorSelections& selections, const SensorDeviceState& device);

// The automatic protocols "A", "a" and "N".
bool IsAutomaticProtocol(const std::string& protocol);
// The auto report interval pair is active for the basis "Time" (its unit
// text) in an automatic protocol.
bool IsReportIntervalActive(const std::string& basisText, const std::string& protocol);

// Scale, number format and label of an overflow limit pair by the text of
// its unit box.
struct OverflowScale {
    double scale;
    std::string numberFormat;
    std::string label;
    bool operator==(const OverflowScale&) const = default;
};
OverflowScale RainOverflowScale(const std::string& rainUnitText);
OverflowScale HailOverflowScale(const std::string& hailUnitText);
// The scales of the binding before the device's units are known.
constexpr double kRainLimitInitialScale = 100.0;
constexpr double kHailLimitInitialScale = 10.0;
inline constexpr const char* kLimitInitialFormat = "%.2lf";
// The overflow pairs are active for the counter reset "Overflow".
bool AreOverflowPairsActive(const std::string& counterResetText);
// A limit that may be written: within the number table, 100 to 65535.
bool IsValidOverflowLimit(int limit);

// The averaging time sent with an update interval: at most 12 times the
// interval. An interval below 1 s (a value the dialog could not load) sets
// no limit.
int LimitAveragingTime(int averagingSeconds, int updateSeconds);

// Cancel sends the opening values of ("WU", "I") and ("WU", "A") back when
// both were known and either has changed since.
bool NeedsWindRestore(int savedUpdate, int savedAveraging, int nowUpdate, int nowAveraging);


// The unit choices of a property, in unit-id order.
std::vector<std::string> UnitTexts(const KVComProp& prop);
// The index (unit id - 1) of the first unit whose UnitID equals the value;
// -1 for none.
int UnitIndexOfId(const KVComProp& prop, const std::string& unitId);
// The UnitID of the first unit whose UnitDesc equals the text; nothing for none.
std::optional<std::string> UnitIdOfText(const KVComProp& prop, const std::string& unitText);

// The help popup table: a label takes the topic of its field. Ends with {0, 0}.
const plat::DWORD* SensorSetupHelpTable();
