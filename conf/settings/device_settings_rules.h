// The rules of the device settings dialog (CDlgDeviceSettings, template 144)
// that need no window: the control ids, the protocol letter and the protocol
// controls in both directions, the enabling of the protocol handlers, the
// heating and composite rules, the calibration date, the Info filter, the
// port presets and the help popup table.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "conf/settings/settings_values.h"
#include "platform/types.h"

// Controls of template 144.
enum : int {
    IDC_DEV_GROUP_DEVICE = 1295,
    IDC_DEV_MODEL = 1424,
    IDC_DEV_ORDER_CODE = 1425,
    IDC_DEV_CAL_DATE = 1426,
    IDC_DEV_SERIAL = 1427,
    IDC_DEV_VERSION = 1428,
    IDC_DEV_PTU_SERIAL = 1429,
    IDC_DEV_INFO = 1430,
    IDC_DEV_ADDRESS = 1488,
    IDC_DEV_MODBUS_ADDRESS = 1497,
    IDC_DEV_GROUP_ENHANCEMENTS = 1450,
    IDC_DEV_HEATING = 1451,
    IDC_DEV_ERROR_MESSAGING = 1455,
    IDC_DEV_COMPOSITE = 1456,
    IDC_DEV_COMPOSITE_LABEL = 1781,
    IDC_DEV_SUPERVISION_SLIDER = 1453,
    IDC_DEV_SUPERVISION_EDIT = 1489,
    IDC_DEV_COMPOSITE_SLIDER = 1454,
    IDC_DEV_COMPOSITE_EDIT = 1491,
    IDC_DEV_GROUP_PROTOCOL = 1302,
    IDC_DEV_SDI12 = 1492,
    IDC_DEV_CONTINUOUS = 1070,
    IDC_DEV_NMEA = 1499,
    IDC_DEV_QUERY_ONLY = 1065,
    IDC_DEV_XDR = 1064,
    IDC_DEV_ASCII = 1490,
    IDC_DEV_POLLING_ONLY = 1068,
    IDC_DEV_CRC = 1067,
    IDC_DEV_MODBUS = 1500,
    IDC_DEV_GROUP_PORT = 1305,
    IDC_DEV_PORT_TYPE = 1152,
    IDC_DEV_BPS = 1493,
    IDC_DEV_DATA_BITS = 1494,
    IDC_DEV_PARITY = 1495,
    IDC_DEV_STOP_BITS = 1496,
    IDC_DEV_LINE_DELAY = 1498,
    IDC_DEV_DEFAULTS = 3,
};

// The notify id of the supervision interval pair.
constexpr int kSupervisionNotifyId = 120;
// The supervision interval that fitted and enabled heating fixes (seconds).
constexpr int kHeatingSupervisionSeconds = 15;

// --- Protocol letter and protocol controls -------------------------------------

// The check states of the protocol radios and their options. Several radios
// may be checked at once (Modbus RTU is never unchecked by the fill).
struct ProtocolControls {
    bool sdi12 = false;
    bool nmea = false;
    bool ascii = false;
    bool modbus = false;
    bool continuous = false;   // 1070
    bool queryOnly = false;    // 1065
    bool pollingOnly = false;  // 1068
    bool crc = false;          // 1067
    bool operator==(const ProtocolControls&) const = default;
};

// The controls that show a protocol letter: one radio and its options; a
// letter outside the table ("T", empty, ...) checks nothing. "M" checks
// Modbus RTU.
ProtocolControls ProtocolControlsOf(const std::string& letter);

// The letter that the controls select, the first rule that applies: S, N, Q,
// P, p, A, a, R, M; empty when none applies.
std::string ProtocolLetterOf(const ProtocolControls& controls);

// The ASCII radio's caption.
std::string AsciiCaption(bool pollingOnly);

// What a protocol radio's click handler enables and disables.
enum class ProtocolRadio { Sdi12, Nmea, Ascii, Modbus };
struct EnableChange {
    std::vector<int> enable;
    std::vector<int> disable;
};
EnableChange ProtocolRadioEnables(ProtocolRadio radio);

// The controls that an SDI-12 user port disables (beside the line lists).
extern const std::array<int, 4> kSdiPortDisabledOptions;
// The four line lists and the texts that an SDI-12 user port selects in them.
extern const std::array<int, 4> kLineLists;
extern const std::array<const char*, 4> kSdiLineTexts;

// --- Heating and composite rules ----------------------------------------------------

// The supervision pair after the heating rule.
enum class SupervisionState { Disabled, FixedAtHeatingInterval, Enabled };
SupervisionState HeatingRule(bool sdi12Checked, bool continuousChecked, bool heatingChecked, bool heatingFitted);

// A change that leaves a control as it is, or sets it.
enum class Change { Keep, On, Off };

// CDlgDeviceSettings::SetCompositeState(enable, n): the composite box, its
// slider and edit, the box with its label, and whether the edit shows n.
struct CompositeState {
    Change boxCheck = Change::Keep;
    Change pairEnable = Change::Keep;
    bool boxEnabled = false;
    bool showSeconds = false;  // the edit := n seconds
    bool operator==(const CompositeState&) const = default;
};
CompositeState CompositeStateOf(bool enable, int n);

// The text that the composite edit gets back when it shows nothing usable:
// the device's interval unless it is "0", else the setting, else "1 s".
std::string RememberedCompositeText(const std::string& deviceInterval, const std::string& setting);
// A composite edit text worth remembering: not empty, "0 s" or "0".
bool IsUsableCompositeText(const std::string& text);

// --- Identity, Info and the user port -------------------------------------------------

// The days of a month (28 to 31); 27 for a month outside 1..12, whose day
// 28 is already no date.
int DaysInMonth(int year, int month);
// The calibration date of a code (year letter, two digits of the week, the
// weekday 1 = Monday) as "d.m.yyyy"; the code is not checked.
std::string CalibrationDateText(const std::string& code);

// The Info text as it is written: without "+", "-" and "!", at most 10 characters.
std::string FilterInfoText(const std::string& text);

// The parity letter as its list text: E Even, N None, O Odd, others unchanged.
std::string ParityText(const std::string& letter);

// CDlgDeviceSettings::SetPortPreset(kind): bits per second, data bits, parity
// and stop bits ("9600 8 N 1" for kinds 1 and 2, "1200 7 E 1" for kind 3,
// empty texts for any other kind).
std::array<std::string, 4> PortPresetValues(int kind);

// --- Writing ---------------------------------------------------------------------------

// The main view's requests that must not go out in the old protocol after a
// protocol change, in the order they are cancelled.
extern const std::array<const char*, 16> kViewRequestsOfOldProtocol;

// --- Help ------------------------------------------------------------------------------

// The popup table of template 144: pairs {control id, topic id}, ended by {0, 0}.
extern const plat::DWORD kDeviceSettingsHelp[];
