// The one check of what a file would write to the device: a settings backup
// (before its restore), a profile and a factory file (before Write to
// Device). The INI reader reads the file as it is (plat::CheckIniFile), every
// value that would go out is one the device can take, and the file does not
// end within a line; a file that fails sends nothing, and its box names the
// file and why the reader refuses it or the first place at fault.
//
//     ModelTrial trial(engine, engine.GetDictionary());
//     GridToModel(g, trial, engine.GetDictionary());   // the transfer, tried
//     FileValueFault fault = FindTriedValueFault(trial, engine.GetDictionary(), placeOf);
//     // trial's end puts the model back as it was
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/KVComList.h"
#include "engine/KVProfileBase.h"
#include "engine/value_forms.h"
#include "platform/ini.h"

// IsPairOf, DeviceNumberRangeOf and IsDecimalNumber: engine/value_forms.h.

// Whether the device can hold a value of a property (an empty value stands
// for one the device reported empty):
// - printable characters only (blank to "~"), none that the device reads as
//   a command (IsSafeRequestValue);
// - the serial number ("XF" n) in the device's form (IsSerialNumberForm);
// - a selection string ("R" of "WU" ... "SU") 16 characters "0" or "1", the
//   option string ("XF" f) at most 16 of them ("&" aside); when the device's
//   own value is given (not empty), either string as long as it, so that a
//   string cut short or made for another model never shifts the fields;
// - a property with choices in the dictionary: one of them, or, when every
//   choice is a whole number, a whole number from the least to the greatest;
// - a number setting (DeviceNumberRange): a decimal number within its range.
bool IsValueTheDeviceCanTake(const std::string& command, const KVComProp& prop, const std::string& value,
                             const std::string& devicesValue = {});
// The first fault of a file, at its section and key as the file names them.
struct FileValueFault {
    // Utf8Key: a key that names a setting only when read as UTF-8 (key: as
    // it reads so), which the file's Windows-1252 text does not hold.
    enum Kind { None, Refused, CutOff, BadValue, Utf8Key } kind = None;
    std::string section, key;  // empty for a cut line that holds no key
    plat::IniFault refusal{};  // Refused: why the reader refuses the file
};
// The reader refuses the file: it cannot be read, is larger than
// plat::kMaxIniFileSize or is no INI text (lines ended by CR alone, bytes
// that are not text), so what it reads of it is not the file's content;
// nullopt for a file it reads, or none.
std::optional<FileValueFault> FindRefusedFile(const std::string& path);
// What a box says of a refusal: "it is larger than 16 MB", "its lines end in
// CR alone, not in LF or CR LF".
std::string RefusalReason(const plat::IniFault& refusal);
// The faults of the file itself, before its values: refused by the reader,
// else cut off within a line (FindCutOffLineOfFile).
std::optional<FileValueFault> FindFileFault(const std::string& path);
// The file's text ends within a line (a write or a copy cut off; UTF-16 is
// judged by its characters): the section and key of that line; nullopt when
// the text ends with a line end or is empty.
std::optional<FileValueFault> FindCutOffLine(const std::string& bytes);
// The same for a file on disk; nullopt also when it cannot be read.
std::optional<FileValueFault> FindCutOffLineOfFile(const std::string& path);
// What a box says of the fault: the refusal's reason, "its line of [S] K is
// cut off", "its last line is cut off", "the device cannot take its value of
// [S] K", "its key [S] K is written in UTF-8, not in Windows-1252".
std::string FileValueFaultReason(const FileValueFault& fault);
// The box of a file that is not written: "The <kind> <path> cannot be
// <action>: <reason>.\nNothing of it is written to the device."
std::string FileValueFaultText(const std::string& kind, const std::string& path, const std::string& action,
                               const std::string& reason);

// A transfer into a settings model, tried on the model itself and taken
// back: every property it sets is noted (in order, once) with the value and
// change state it had, the model's own value among them, and the trial's end
// puts them back. A property that the dictionary lacks is not set (the real
// transfer shows the dictionary's box for it).
class ModelTrial : public KVProfileBase {
public:
    ModelTrial(KVProfileBase& model, const CKVComList& dictionary) : m_model(model), m_dictionary(dictionary) {}
    ModelTrial(const ModelTrial&) = delete;
    ModelTrial& operator=(const ModelTrial&) = delete;
    virtual ~ModelTrial();

    void SetValue(const std::string& command, const std::string& propertyId, const std::string& value,
                  int mode) override;
    std::string GetValue(const std::string& command, const std::string& propertyId) override;

    struct Touched {
        std::string command, propertyId;
        std::string before;  // the model's value before the trial
        int state = 0;       // and its change state
    };
    const std::vector<Touched>& TouchedProperties() const { return m_touched; }

private:
    KVProfileBase& m_model;
    const CKVComList& m_dictionary;
    std::vector<Touched> m_touched;
};

// Where a property's value stands in the file: its section and key.
using FilePlaceOf = std::function<std::pair<std::string, std::string>(const KVComCommand&, const KVComProp&)>;
// The first property that the trial set to a value the device cannot take
// (IsValueTheDeviceCanTake against the value it had before), at its place in
// the file; kind None when every value is one the device can take.
FileValueFault FindTriedValueFault(const ModelTrial& trial, const CKVComList& dictionary, const FilePlaceOf& placeOf);
