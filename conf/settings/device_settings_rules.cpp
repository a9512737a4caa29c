/*
 * Works out what the device settings dialog shows, enables or writes, as plain values for the
 * caller to apply; nothing here touches a window or keeps state. Protocol letter and check states
 * translate into each other, so both directions must change together. Port presets carry parity as
 * a letter, which ParityText turns into a list text. The calibration date comes from year, week
 * and weekday through the calendar helpers.
 */
#include "conf/settings/device_settings_rules.h"

#include <climits>

#include "conf/adjust/calibration_codes.h"
#include "conf/settings/DlgConventions.h"
#include "controls/number_text_rules.h"
#include "platform/text.h"

// --- Protocol letter and protocol controls -------------------------------------

ProtocolControls ProtocolControlsOf(const std::string& letter) {
    // Case matters in the letter: "p" and "a" are "P" and "A" with the CRC option.
    ProtocolControls c;
    if (letter.size() != 1) return c;
    switch (letter[0]) {
    case 'S': c.sdi12 = true; break;
    case 'R': c.sdi12 = c.continuous = true; break;
    case 'N': c.nmea = true; break;
    case 'Q': c.nmea = c.queryOnly = true; break;
    case 'P': c.ascii = c.pollingOnly = true; break;
    case 'p': c.ascii = c.pollingOnly = c.crc = true; break;
    case 'A': c.ascii = true; break;
    case 'a': c.ascii = c.crc = true; break;
    case 'M': c.modbus = true; break;
    default: break;
    }
    return c;
}

std::string ProtocolLetterOf(const ProtocolControls& c) {
    // The order decides when several radios are checked. SDI-12 comes first without the continuous
    // option, but after NMEA and ASCII with it: sdi12, continuous and ascii together give "A", not
    // "R". Modbus is last because its radio may stay checked beside another.
    if (c.sdi12 && !c.continuous) return "S";
    if (c.nmea) return c.queryOnly ? "Q" : "N";
    if (c.ascii) {
        if (c.pollingOnly) return c.crc ? "p" : "P";
        return c.crc ? "a" : "A";
    }
    if (c.continuous && c.sdi12) return "R";
    if (c.modbus) return "M";
    return "";
}

std::string AsciiCaption(bool pollingOnly) { return pollingOnly ? "ASCII" : "ASCII auto"; }

EnableChange ProtocolRadioEnables(ProtocolRadio radio) {
    // Each case splits the same six option controls between its two lists, so no option keeps its
    // state from the radio clicked before. A new option belongs in every case.
    switch (radio) {
    case ProtocolRadio::Sdi12:
        return {{IDC_DEV_CONTINUOUS},
                {IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_QUERY_ONLY, IDC_DEV_XDR, IDC_DEV_ERROR_MESSAGING}};
    case ProtocolRadio::Nmea:
        return {{IDC_DEV_QUERY_ONLY, IDC_DEV_XDR, IDC_DEV_ERROR_MESSAGING},
                {IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_CONTINUOUS}};
    case ProtocolRadio::Ascii:
        return {{IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_ERROR_MESSAGING},
                {IDC_DEV_QUERY_ONLY, IDC_DEV_XDR, IDC_DEV_CONTINUOUS}};
    case ProtocolRadio::Modbus:
        return {{IDC_DEV_ERROR_MESSAGING},
                {IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_QUERY_ONLY, IDC_DEV_XDR, IDC_DEV_CONTINUOUS}};
    }
    return {};
}

const std::array<int, 4> kSdiPortDisabledOptions = {IDC_DEV_CRC, IDC_DEV_POLLING_ONLY, IDC_DEV_QUERY_ONLY,
                                                    IDC_DEV_XDR};
const std::array<int, 4> kLineLists = {IDC_DEV_BPS, IDC_DEV_DATA_BITS, IDC_DEV_PARITY, IDC_DEV_STOP_BITS};
// Matched by index with kLineLists, so both arrays must keep one order: "7" goes to the data bits.
const std::array<const char*, 4> kSdiLineTexts = {"1200", "7", "Even", "1"};

// --- Heating and composite rules ----------------------------------------------------

SupervisionState HeatingRule(bool sdi12Checked, bool continuousChecked, bool heatingChecked, bool heatingFitted) {
    // Tested before heating: plain SDI-12 disables the interval even with heating fitted and
    // checked, while continuous SDI-12 goes on to the heating test.
    if (sdi12Checked && !continuousChecked) return SupervisionState::Disabled;
    if (heatingChecked && heatingFitted) return SupervisionState::FixedAtHeatingInterval;
    return SupervisionState::Enabled;
}

CompositeState CompositeStateOf(bool enable, int n) {
    // When enabling, the sign of n picks the case: positive switches box and pair on and shows the
    // seconds, negative does so without touching the edit text, and 0 leaves both as they are.
    // When disabling, n = 0 also disables the box.
    if (!enable) return {Change::Off, Change::Off, n != 0, false};
    if (n > 0) return {Change::On, Change::On, true, true};
    if (n < 0) return {Change::On, Change::On, true, false};
    return {Change::Keep, Change::Keep, true, false};
}

std::string RememberedCompositeText(const std::string& deviceInterval, const std::string& setting) {
    if (deviceInterval != "0") return deviceInterval;
    return setting.empty() ? "1 s" : setting;
}

bool IsUsableCompositeText(const std::string& text) { return !text.empty() && text != "0 s" && text != "0"; }

// --- Identity, Info and the user port -------------------------------------------------

static bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 27;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

static int DaysInYear(int year) { return IsLeapYear(year) ? 366 : 365; }

// Weekday of 1 January, Monday 1 to Sunday 7 (proleptic Gregorian calendar).
static int WeekdayOfNewYear(int year) {
    const long long y = year - 1;
    const long long days = y * 365 + y / 4 - y / 100 + y / 400;  // days before 1 January since 1.1.1 (a Monday)
    long long weekday = days % 7;
    if (weekday < 0) weekday += 7;
    return static_cast<int>(weekday) + 1;
}

std::string CalibrationDateText(const std::string& code) {
    int year = YearFromLetter(code.empty() ? '\0' : code[0]);
    // substr(1, 2) would throw on an empty code; a code without week digits reads as week 0.
    int week = DecimalValue(code.size() > 1 ? code.substr(1, 2) : std::string());
    const int day = DecimalValue(code.empty() ? std::string() : code.substr(code.size() - 1));

    const int newYearWeekday = WeekdayOfNewYear(year);
    if (newYearWeekday >= 5) ++week;  // 1 January in a week of the previous year
    // Day of the year, possibly outside it. 2021 starts on a Friday (5), so week 1 became 2 and
    // its Monday gives 7 + 1 - 5 + 1 = 4, 4 January.
    int n = (week - 1) * 7 + day - newYearWeekday + 1;
    if (n < 1) {
        if (7 - newYearWeekday >= day && newYearWeekday <= 4) {
            // The year steps back first, so that the earlier year's length is added: week 1, day 1
            // of 2020 gives -1, then 364, which is 30 December 2019.
            --year;
            n += DaysInYear(year);
        } else {
            n += 7;
        }
    }
    int month = 1;
    // Week 53 can run past December: day 367 of 2020 leaves day 1 of month 13, which becomes 1
    // January 2021 below.
    while (n > DaysInMonth(year, month)) {
        n -= DaysInMonth(year, month);
        ++month;
    }
    // The month after December is January of the next year.
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    return plat::Format("%d.%d.%d", n, month, year);
}

std::string FilterInfoText(const std::string& text) {
    std::string filtered;
    for (char c : text)
        if (c != '+' && c != '-' && c != '!') filtered += c;
    // Cut after filtering, so that dropped characters do not count toward the ten.
    if (filtered.size() > 10) filtered.resize(10);
    return filtered;
}

std::string ParityText(const std::string& letter) {
    if (letter == "E") return "Even";
    if (letter == "N") return "None";
    if (letter == "O") return "Odd";
    return letter;
}

std::array<std::string, 4> PortPresetValues(int kind) {
    if (kind == 1 || kind == 2) return {"9600", "8", "N", "1"};
    if (kind == 3) return {"1200", "7", "E", "1"};
    return {"", "", "", ""};
}

// --- Writing ---------------------------------------------------------------------------

const std::array<const char*, 16> kViewRequestsOfOldProtocol = {
    "RC1", "R1", "r1", "MC1", "RC2", "R2", "r2", "MC2", "RC3", "R3", "r3", "MC3", "RC4", "R4", "r4", "MC4"};

// --- Help ------------------------------------------------------------------------------

namespace {
// Fixes the template number, so that the table rows name only control ids.
constexpr plat::DWORD Topic(int controlId) { return HelpTopicId(144, controlId); }
}  // namespace

// A label, and the edit of a slider pair, take the topic of the field they belong to.
const plat::DWORD kDeviceSettingsHelp[] = {
    1295, Topic(1295),
    1424, Topic(1424), 1425, Topic(1425), 1426, Topic(1426), 1427, Topic(1427),
    1428, Topic(1428), 1429, Topic(1429), 1430, Topic(1430),
    1768, Topic(1424), 1769, Topic(1428), 1770, Topic(1426), 1771, Topic(1425),
    1772, Topic(1427), 1773, Topic(1429), 1774, Topic(1488),
    1781, Topic(1456), 1782, Topic(1782),
    1450, Topic(1450), 1451, Topic(1451), 1452, Topic(1453), 1453, Topic(1453),
    1454, Topic(1454), 1455, Topic(1455), 1456, Topic(1456), 1457, Topic(1454),
    1489, Topic(1453), 1491, Topic(1454),
    1302, Topic(1302), 1492, Topic(1492), 1070, Topic(1070), 1499, Topic(1499),
    1065, Topic(1065), 1064, Topic(1064), 1490, Topic(1490), 1068, Topic(1068), 1067, Topic(1067),
    1305, Topic(1305), 1152, Topic(1152), 1493, Topic(1493), 1494, Topic(1494),
    1495, Topic(1495), 1496, Topic(1496), 1498, Topic(1498),
    1775, Topic(1152), 1776, Topic(1493), 1777, Topic(1494), 1778, Topic(1495),
    1779, Topic(1496), 1780, Topic(1498),
    1, kHelpTopicOk, 2, kHelpTopicCancel, 3, kHelpTopicDefaults,
    0, 0,
};
