// The factory manager's window-free logic: the layout of its grid, the
// factory files (*.kvf) and the transfers between the grid and the engine's
// settings model.
//
// The grid has two columns, labels and display texts. Its rows come from the
// command dictionary: for each factory group a bold header (the command's
// description) and one row per property of PropertyType 2; inside the "XF"
// group also the bold header "Factory options" with one row per property of
// the pseudo-command "XFf" (a character of the option string ("XF", "f")
// each, at its PropertyPos). An empty row follows each group but the last.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conf/files/device_value_rules.h"
#include "engine/KVComList.h"
#include "engine/KVProfileBase.h"
#include "platform/gui/flexgrid.h"

// The factory-data groups, in the order of the grid, the file and the write.
// Save, Read and Write take the groups from this one list.
inline constexpr const char* kFactoryGroups[] = {"XF", "WF", "TF", "RF", "IF", "SF"};

inline constexpr const char* kFactoryOptions = "Factory options";

// What a factory operation works on: the grid and the engine's dictionary.
struct FactoryGrid {
    plat::CFlexGrid& grid;
    const CKVComList& dictionary;
    const KVComCommand* Command(const std::string& code) const { return dictionary.FindByName(code); }
};

// Clears the grid, gives it the rows the layout needs and lays them out.
void BuildFactoryGrid(FactoryGrid g);
// The rows of a factory group, [start, end): from its bold header up to the
// next group's bold header, or to the grid's end. False when the dictionary
// or the grid lacks the group. The current cell stays where it was.
bool FactoryGroupRows(FactoryGrid g, const std::string& code, int& start, int& end);

// --- Factory files ---------------------------------------------------------
// The "File source" of a save while the device is connected.
struct FactorySource {
    bool use = false;
    std::string model, version;
};
// The grid's values into the file at path: a section per group named by its
// description, the option rows in "<XF description> message"; keys that this
// save does not write keep their values. The file is replaced only when the
// whole save succeeded; false (the file as it was) otherwise.
bool SaveFactoryFile(FactoryGrid g, const std::string& path, const FactorySource& source);
// The file's values into column 1 (which the caller has emptied), each key
// into the first row with its label; keys without a row are ignored.
void LoadFactoryFile(FactoryGrid g, const std::string& path);
// The box that refuses a save under this serial number, or "" when the
// serial number names a file of the factory folder.
std::string FactoryFileNameError(const std::string& serial);

// --- The device ------------------------------------------------------------
// Read from Device: the engine's values into column 1 (which the caller has
// emptied); unit ids shown by their descriptions, the option rows "Enabled"
// or "Disabled" by the engine's option string.
void ModelToFactoryGrid(FactoryGrid g, KVProfileBase& engine);
// Write to Device, one group: its rows' values into the engine's model,
// marked for sending (unit descriptions back to ids, "&" removed, the option
// rows folded into the option string). Empty rows, properties without units
// and ("IF", "t") and ("TF", "n") are left out. True when any value was set.
bool FactoryGroupToModel(FactoryGrid g, const std::string& code, KVProfileBase& engine);
// Write to Device, the whole grid: every factory group that the device
// supports, in the order of the write (FactoryGroupToModel); the groups that
// got values, which are the requests to send.
std::vector<std::string> FactoryGridToModel(FactoryGrid g, KVProfileBase& engine);
// What keeps the grid from being written to the device: the file it shows
// (path, "" for none) refused by the reader or cut off within a line
// (FindFileFault), or the first value of the write that the device cannot
// take, at its section and key of the file (the group's description, the
// row's label). The write is tried on the engine's model and taken back, so
// the model is as it was.
FileValueFault FindFactoryWriteFault(FactoryGrid g, KVProfileBase& engine, const std::string& path);
// A key of the file that names a row only when read as UTF-8 (an editor
// saved the file so: "+50\xC2\xB0C ref. point"): its value would be passed
// over. The first one, its key as UTF-8 reads; nullopt when none.
std::optional<FileValueFault> FindUtf8Key(FactoryGrid g, const std::string& path);
// Its box: the file and the place.
std::string FactoryWriteFaultText(const std::string& path, const FileValueFault& fault);
// The box of a factory file that the reader refuses (FindRefusedFile), when
// it is selected: the file and why.
std::string FactoryLoadFaultText(const std::string& path, const FileValueFault& fault);
// The serial number check before a write: every "XF" serial number row
// shows the device's serial number, and the file shown is named by it.
bool SerialNumbersMatch(FactoryGrid g, const std::string& deviceSerial, const std::string& fileShown);
