// The profile manager's window-free logic: the row layout of its settings
// grid, the row kinds and editing ranges, the display forms of values, the
// profile file format (*.kvc) and the transfers between the grid and a
// settings model (the engine's, or the view's profile).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "conf/files/device_value_rules.h"
#include "engine/KVComList.h"
#include "engine/KVProfileBase.h"
#include "platform/gui/flexgrid.h"

using ProfileTrace = std::function<void(const std::string&)>;

// Grid rows: with and without analog inputs. Profile files name their rows
// by label, so files written before the analog layout had its row for the
// aux. temperature input's mode (139 rows) load as well.
constexpr int kProfileRowsAnalog = 140;
constexpr int kProfileRowsPlain = 98;
constexpr int kInfoRow = 9;

// Row kinds: 0 not editable, 2 choice list, 91 free text, 1, 3..13 number.
enum : int { ROW_NONE = 0, ROW_CHOICE = 2, ROW_TEXT = 91 };
// The kind of a row; 0 beyond the table (the grid's last row).
int ProfileRowKind(bool analog, int row);
bool IsNumericRowKind(int kind);
// The message command of a settings group: "R1" for "WU" ... "R5" for "SU"; "" otherwise.
const char* MessageOfGroup(const std::string& code);

struct NumericRange {
    double min, max, step;
};
// The numeric editor's range and step of a kind; kinds 11 and 12 (the
// accumulation limits) are the device's range 100..65535 in the unit that the
// "Rain unit" / "Hail unit" text selects (see LimitScale).
NumericRange NumericRangeOf(int kind, const std::string& rainUnit, const std::string& hailUnit);

// What a profile operation works on.
struct ProfileGrid {
    plat::CFlexGrid& grid;
    const CKVComList& dictionary;  // the engine's
    bool analog = false;
    double rawRainLimit = 0;  // accumulation limits in the device's counting
    double rawHailLimit = 0;
    ProfileTrace trace;
    void Trace(const std::string& text) const {
        if (trace) trace(text);
    }
    const KVComCommand* Command(const std::string& code) const { return dictionary.FindByName(code); }
    std::string Desc(const std::string& code) const;
};

// Calls body(command, row) for every row after the header of each analog
// group ("IS", "IP", "IA", "IB") that the dictionary holds and the grid shows.
void ForEachAnalogRow(ProfileGrid& g, const std::function<void(const KVComCommand&, int)>& body);

// Builds the labels and bold headers from the dictionary (the grid cleared first).
void ReadXML(ProfileGrid& g);
// The Info row's text without '+', '-', '!', cut to 10 characters; written back.
std::string GetInfoText(ProfileGrid& g);
// The same of a text, without touching the grid.
std::string InfoTextOf(const std::string& cell);
// 12.500 -> 12.5, 3.000 -> 3; other texts unchanged.
void NormalizeNumber(std::string& text);

// Accumulation limits. The device counts a limit in steps of its unit; the
// grid shows the count divided by the divisor that the "Rain unit" / "Hail
// unit" text selects, with as many decimals as the divisor has zeros. Loading,
// saving, editing and a unit change all take the divisor from this one rule,
// so a limit keeps its count whatever unit text a device or file holds.
struct LimitScale {
    double divisor;      // device counts per shown unit
    const char* format;  // the shown number's form
};
// Rain: 1000 ("%.3lf") for "Imperial", otherwise 100 ("%.2lf").
LimitScale RainLimitScale(const std::string& unit);
// Hail: 1 ("%.lf") for "Imperial" or "Hits", otherwise 10 ("%.1lf").
LimitScale HailLimitScale(const std::string& unit);
// The text shown for a device count.
std::string ShownLimit(double raw, const LimitScale& scale);
// A shown text rounded to the scale's decimals ("10" -> "10.00" for rain in mm).
std::string RoundShownLimit(const std::string& shown, const LimitScale& scale);
// The device count of a shown text: the rounded text times the divisor.
double RawLimitOf(const std::string& shown, const LimitScale& scale);
// The accumulation limits shown in their units; the raw values kept.
void RescaleRainLimit(ProfileGrid& g);
void RescaleHailLimit(ProfileGrid& g);
// The limit text shown for a raw limit in a unit (after a unit change).
std::string RainLimitText(double raw, const std::string& unit);
std::string HailLimitText(double raw, const std::string& unit);

// The entries of the choice list for a property's units.
std::vector<std::string> ComboEntriesOf(const KVComProp* prop);
// The choice list of a row: the row's property units, or "Enabled" and
// "Disabled" for message fields. Moves the current cell and puts Row back to
// `row`.
struct RowChoices {
    bool found = false;  // false: no group holds the row (the list keeps its content)
    std::vector<std::string> entries;
    const KVComProp* prop = nullptr;  // the row's property when the entries are its units
};
RowChoices ChoiceEntriesForRow(ProfileGrid& g, int row);
// The entry that shows a cell's value: the entry equal to the cell's text,
// else the entry of the property's unit whose UnitID the cell holds (profile
// files keep analog values as unit ids); -1 when none matches, so that an
// empty or unknown cell selects nothing.
int ChoiceIndexOfCell(const std::vector<std::string>& entries, const KVComProp* prop, const std::string& cell);

// --- Profile files ---------------------------------------------------------
// Device source written into "File source" (Save As while connected).
struct DeviceSource {
    bool use = false;
    std::string model, version, calibrationDate, info, orderCode, deviceSn, ptuSn;
};
// The grid into the file (keys it does not write stay); true when every write succeeded.
bool SaveProfileFile(ProfileGrid& g, const std::string& path, const DeviceSource& source);
// The file's values into column 1 (which the caller has emptied); the raw
// limits become the file's (0 for a limit it does not hold).
void ReadProfileFile(ProfileGrid& g, const std::string& path);
bool IsReadOnlyProfile(const std::string& name);  // ends in "(read-only)"

// --- Transfers -------------------------------------------------------------
// The model's values (engine) into the grid; false without "Composite message".
bool ModelToGrid(ProfileGrid& g, KVProfileBase& engine);
// The grid into the model, marked for sending; empty cells are left out
// (DeviceValueOfCell). False without "Composite message".
bool GridToModel(ProfileGrid& g, KVProfileBase& engine, CKVComList& engineDictionary);
// What keeps the grid from being written to the device: the profile file
// (path, "" for none) refused by the reader or cut off within a line
// (FindFileFault), or the first value of the write that the device cannot
// take: what GridToModel sets and the Info text, at its section and key of
// the file (the group's description and the row's label; the Info in "File
// source", the composite interval in "Composite message"). The write is
// tried on the model and taken back.
FileValueFault FindProfileWriteFault(ProfileGrid& g, KVProfileBase& engine, CKVComList& engineDictionary,
                                     const std::string& path);
// Its box: the file and the place.
std::string ProfileWriteFaultText(const std::string& path, const FileValueFault& fault);
// The box of a profile file that the reader refuses (FindRefusedFile), when
// it is selected: the file and why.
std::string ProfileLoadFaultText(const std::string& path, const FileValueFault& fault);
// A message's field rows into the profile's "R" of the command.
int UpdateComMessage(ProfileGrid& g, KVProfileBase& profile, const std::string& code, const std::string& message,
                     int ownPart, int& row, int findHeader);
// The grid into the view's profile (change mode 0).
void UpdateDefaultProfile(ProfileGrid& g, KVProfileBase& profile);
