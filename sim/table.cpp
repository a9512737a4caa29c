/*
 * Holds the device's commands as a list of named entries, each with properties that have an id, a
 * position and a value. A table starts either as a copy of the built-in defaults or from a
 * dictionary text, which supplies names, ids and positions while the values come from the
 * defaults. Afterwards it is read with Get and changed with Set, Ensure and the remove functions,
 * which all match names and ids exactly, case included. Find returns pointers into the table, so
 * don't hold one across a call that adds or removes entries.
 */
#include "sim/table.h"
#include "sim/build_paths.h"

#include <algorithm>
#include <fstream>

namespace {

// Settings carry position -1 and a value; the field lists carry a 1-based position and an empty
// value. The positions in a list must agree with the "R" string of the matching settings command:
// TU's "1101..." picks positions 1, 2 and 4 of R2, that is Pa, Ta and Ua.
struct DefaultCommand {
    const char* name;
    std::vector<SimProperty> props;
};

// The device as it leaves the factory: a complete transmitter with every
// sensor, analog inputs and heating, polled ASCII at address 0.
const std::vector<DefaultCommand>& Defaults() {
    // Built on the first call and shared from then on, so it is ready however early a table is
    // requested. Tables take copies and never write to it.
    static const std::vector<DefaultCommand> table = {
        {"XU", {{"A", -1, "0"}, {"M", -1, "P"}, {"C", -1, "1"}, {"B", -1, "19200"}, {"D", -1, "8"},
                {"P", -1, "N"}, {"S", -1, "1"}, {"L", -1, "25"}, {"I", -1, "0"}, {"O", -1, "1"},
                {"N", -1, "KVR536"}, {"V", -1, "3.62"}, {"T", -1, "0"}}},
        {"XF", {{"n", -1, "U3451234"}, {"o", -1, "KVR536AA1B2C3"}, {"c", -1, "U345"}, {"i", -1, ""},
                {"f", -1, "1111111110000000"}, {"1", -1, "1500.1"}, {"2", -1, "2500.3"}, {"3", -1, "3499.6"},
                {"t", -1, "0"}}},
        {"WU", {{"A", -1, "3"}, {"U", -1, "M"}, {"D", -1, "0"}, {"I", -1, "5"}, {"G", -1, "3"}, {"F", -1, "4"},
                {"N", -1, "T"}, {"R", -1, "1111110001001000"}}},
        {"TU", {{"I", -1, "60"}, {"P", -1, "H"}, {"T", -1, "C"}, {"R", -1, "1101000011010000"}}},
        {"RU", {{"I", -1, "60"}, {"M", -1, "T"}, {"S", -1, "M"}, {"U", -1, "M"}, {"Z", -1, "M"},
                {"X", -1, "10000"}, {"Y", -1, "100"}, {"R", -1, "1111111110100000"}}},
        {"IU", {{"I", -1, "60"}, {"A", -1, "3"}, {"R", -1, "1111000000000000"}}},
        {"SU", {{"I", -1, "15"}, {"H", -1, "Y"}, {"S", -1, "Y"}, {"L1", -1, "0.0"}, {"H1", -1, "2.5"},
                {"L2", -1, "0.0"}, {"H2", -1, "2.5"}, {"L3", -1, "0.0"}, {"H3", -1, "2.5"}, {"L4", -1, "0.0"},
                {"H4", -1, "2.5"}, {"L5", -1, "10.0"}, {"H5", -1, "14.0"}, {"R", -1, "1111000000000000"}}},
        {"IS", {{"G", -1, "1.000"}, {"M", -1, "0"}}},
        {"IP", {{"A", -1, "3"}, {"M", -1, "T"}}},
        {"IA", {{"M", -1, "M"}, {"G", -1, "1.000"}, {"L", -1, "1000"}}},
        {"IB", {{"G", -1, "1.000"}}},
        {"WF", {{"0", -1, "0.00"}, {"1", -1, "0.00"}, {"2", -1, "0.00"}, {"3", -1, "0.00"}, {"4", -1, "0.00"},
                {"5", -1, "0.00"}, {"a", -1, "150"}, {"b", -1, "150"}, {"u", -1, "150"}, {"v", -1, "150"},
                {"x", -1, "150"}, {"y", -1, "150"}, {"t", -1, "A"}, {"l", -1, "N"}, {"d", -1, "0"},
                {"f", -1, "4"}, {"g", -1, "2"}}},
        {"TF", {{"n", -1, "P1230456"}}},
        {"RF", {{"p", -1, "1.00"}, {"n", -1, "1.00"}, {"f", -1, "0"}, {"d", -1, "N"}, {"t", -1, "0"}}},
        {"IF", {{"1", -1, "1192.6"}, {"2", -1, "882.2"}, {"3", -1, "2.500"}, {"4", -1, "2.500"},
                {"5", -1, "1.000"}, {"t", -1, "2"}}},
        {"SF", {{"t", -1, "0.0"}, {"h", -1, "15.0"}, {"m", -1, "5.0"}, {"l", -1, "0.0"}, {"b", -1, "50"}}},
        // Data messages: their fields at their positions in the selection strings.
        {"R1", {{"Dn", 1, ""}, {"Dm", 2, ""}, {"Dx", 3, ""}, {"Sn", 4, ""}, {"Sm", 5, ""}, {"Sx", 6, ""},
                {"Ao", 7, ""}}},
        {"R2", {{"Pa", 1, ""}, {"Ta", 2, ""}, {"Tp", 3, ""}, {"Ua", 4, ""}}},
        {"R3", {{"Rc", 1, ""}, {"Rd", 2, ""}, {"Ri", 3, ""}, {"Hc", 4, ""}, {"Hd", 5, ""}, {"Hi", 6, ""},
                {"Rp", 7, ""}, {"Hp", 8, ""}}},
        {"R4", {{"Tr", 1, ""}, {"Ra", 2, ""}, {"Sl", 3, ""}, {"Sr", 4, ""}, {"Rt", 5, ""}}},
        {"R5", {{"Th", 1, ""}, {"Vh", 2, ""}, {"Vs", 3, ""}, {"Vr", 4, ""}, {"Id", 5, ""}}},
        {"MC1", {{"Dn", 1, ""}, {"Dm", 2, ""}, {"Dx", 3, ""}, {"Sn", 4, ""}, {"Sm", 5, ""}, {"Sx", 6, ""},
                 {"Ao", 7, ""}}},
        {"MC2", {{"Pa", 1, ""}, {"Ta", 2, ""}, {"Tp", 3, ""}, {"Ua", 4, ""}}},
        {"MC3", {{"Rc", 1, ""}, {"Rd", 2, ""}, {"Ri", 3, ""}, {"Hc", 4, ""}, {"Hd", 5, ""}, {"Hi", 6, ""},
                 {"Rp", 7, ""}, {"Hp", 8, ""}}},
        {"MC4", {{"Tr", 1, ""}, {"Ra", 2, ""}, {"Sl", 3, ""}, {"Sr", 4, ""}, {"Rt", 5, ""}}},
    };
    return table;
}

// Gives the value for a setting that a dictionary names without a value. A code or id that the
// defaults lack yields "0", so such a setting still exists and holds something.
std::string DefaultValue(std::string_view code, std::string_view id) {
    for (const DefaultCommand& c : Defaults()) {
        if (code != c.name) continue;
        for (const SimProperty& p : c.props)
            if (p.id == id) return p.value;
    }
    return "0";
}

// Entries that the device keeps: settings commands and the field lists of
// the data messages and measurements.
bool IsDeviceEntry(std::string_view name) {
    if (SimCommandTable::IsSettingsCommand(name)) return true;
    // IsSettingsCommand rejects R followed by a digit and names of three characters, so the lists
    // R1 to R5 and MC1 to MC4 are admitted here. Names such as R0 or MC5 are dropped.
    return (name.size() == 2 && name[0] == 'R' && name[1] >= '1' && name[1] <= '5') ||
           (name.size() == 3 && name.substr(0, 2) == "MC" && name[2] >= '1' && name[2] <= '4');
}

// The element value of a dictionary line: the text after the opening tag up
// to the next "<" (the closing part, whatever its length).
bool ElementValue(const std::string& line, std::string_view tag, std::string& value) {
    // A line shorter than the tag compares as different, so it needs no length check.
    if (line.compare(0, tag.size(), tag) != 0) return false;
    // The search starts behind the opening tag, otherwise it would find that tag's own bracket.
    // Without a closing part the value runs to the end of the line.
    size_t end = line.find('<', tag.size());
    value = line.substr(tag.size(), end == std::string::npos ? std::string::npos : end - tag.size());
    return true;
}

// The line from its first "<" on, without a trailing CR; "" without "<".
std::string FromFirstTag(std::string line) {
    // The dictionary file is opened in binary mode and getline cuts only at the line feed, so a CR
    // can remain and would spoil the exact tag comparisons.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t lt = line.find('<');
    // Dropping everything before the bracket makes indentation irrelevant to the parser.
    return lt == std::string::npos ? std::string() : line.substr(lt);
}

}  // namespace

SimProperty* SimCommand::Find(std::string_view id) {
    for (SimProperty& p : props)
        if (p.id == id) return &p;
    return nullptr;
}

const SimProperty* SimCommand::Find(std::string_view id) const {
    // The non-const search changes nothing, so the cast merely lets both versions share one loop;
    // the result is const again on return.
    return const_cast<SimCommand*>(this)->Find(id);
}

SimCommandTable SimCommandTable::BuiltIn() {
    SimCommandTable t;
    for (const DefaultCommand& c : Defaults()) t.m_commands.push_back({c.name, c.props});
    return t;
}

// Reads line by line with two pointers as its state: command is set inside a command element,
// property inside a property element. Each tag must start its own line, apart from leading text. A
// second pass then filters the entries and fills in their values, so a partly usable dictionary
// still gives a table with just its usable entries.
SimCommandTable SimCommandTable::FromDictionary(std::istream& in) {
    SimCommandTable t;
    SimCommand* command = nullptr;
    SimProperty* property = nullptr;
    std::string raw, value;
    while (std::getline(in, raw)) {
        std::string line = FromFirstTag(raw);
        if (line == "<Command>") {
            t.m_commands.push_back({});
            // Adding an entry may move the earlier ones, so the pointer is taken anew after each
            // push_back, and the property pointer into the previous command is cleared.
            command = &t.m_commands.back();
            property = nullptr;
        } else if (line == "</Command>") {
            command = nullptr;
            property = nullptr;
        } else if (!command) {
            // Outside a command there is nothing to fill, and the branches below rely on command
            // being set.
            continue;
        } else if (line == "<Property>") {
            command->props.push_back({});
            property = &command->props.back();
        } else if (line == "</Property>") {
            property = nullptr;
        } else if (property && ElementValue(line, "<PropertyID>", value)) {
            property->id = value;
        } else if (property && ElementValue(line, "<PropertyPos>", value)) {
            // Text that is no number gives 0, a position that the field selection skips.
            property->pos = std::atoi(value.c_str());
        } else if (!property && ElementValue(line, "<CommandName>", value)) {
            // Accepted only outside a property, so a name tag nested in a property can't rename
            // the command.
            command->name = value;
        }
    }
    // Keep the device's entries; a later definition of a name replaces an
    // earlier one, as the program's lookups find the newest.
    SimCommandTable device;
    for (SimCommand& c : t.m_commands) {
        if (!IsDeviceEntry(c.name)) continue;
        // Removing first keeps names unique. If WU is defined twice, only the second remains, at
        // its later place in the order.
        device.Remove(c.name);
        // Lists get empty values, since their properties only name fields and positions.
        for (SimProperty& p : c.props) p.value = IsSettingsCommand(c.name) ? DefaultValue(c.name, p.id) : "";
        device.m_commands.push_back(std::move(c));
    }
    // A dictionary without a single device entry, an empty stream included, gives the defaults
    // instead of an empty table.
    if (device.m_commands.empty()) return BuiltIn();
    return device;
}

SimCommandTable SimCommandTable::FromDictionaryFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened is no error to the caller, who gets the built-in table.
    if (!in) return BuiltIn();
    return FromDictionary(in);
}

// Returns the first match, or nullptr if the name is absent.
SimCommand* SimCommandTable::Find(std::string_view name) {
    for (SimCommand& c : m_commands)
        if (c.name == name) return &c;
    return nullptr;
}

const SimCommand* SimCommandTable::Find(std::string_view name) const {
    return const_cast<SimCommandTable*>(this)->Find(name);
}

// Accepts two-character names that start with a capital letter, except R with a digit and the four
// names listed. XU passes, R1 and RT don't; the second character is otherwise not checked.
bool SimCommandTable::IsSettingsCommand(std::string_view name) {
    if (name.size() != 2) return false;
    if (name[0] == 'R' && name[1] >= '0' && name[1] <= '9') return false;
    if (name == "WT" || name == "PT" || name == "RT" || name == "AT") return false;
    return name[0] >= 'A' && name[0] <= 'Z';
}

// Removes every entry of that name and keeps the order of the others; an absent name changes
// nothing. The name must not view a string stored in this table, because the entries shift while
// they are compared with it.
void SimCommandTable::Remove(std::string_view name) {
    m_commands.erase(std::remove_if(m_commands.begin(), m_commands.end(),
                                    [&](const SimCommand& c) { return c.name == name; }),
                     m_commands.end());
}

void SimCommandTable::RemoveProperty(std::string_view code, std::string_view id) {
    if (SimCommand* c = Find(code))
        c->props.erase(std::remove_if(c->props.begin(), c->props.end(), [&](const SimProperty& p) { return p.id == id; }),
                       c->props.end());
}

// Returns a copy. An empty result can mean a missing command, a missing property or an empty
// value; use Find where the difference matters.
std::string SimCommandTable::Get(std::string_view code, std::string_view id) const {
    const SimCommand* c = Find(code);
    const SimProperty* p = c ? c->Find(id) : nullptr;
    return p ? p->value : std::string();
}

// Changes existing properties only and returns false otherwise, without creating anything. The
// value is stored as given, with no check of its range or form.
bool SimCommandTable::Set(std::string_view code, std::string_view id, std::string value) {
    SimCommand* c = Find(code);
    SimProperty* p = c ? c->Find(id) : nullptr;
    if (!p) return false;
    p->value = std::move(value);
    return true;
}

// Creates what is missing but never overwrites: an existing property keeps its value. A new
// property gets position -1, so it never counts as a selectable field.
void SimCommandTable::Ensure(std::string_view code, std::string_view id, const std::string& value) {
    SimCommand* c = Find(code);
    if (!c) {
        m_commands.push_back({std::string(code), {}});
        // The lookup gave nullptr, so the pointer must be set to the new entry before its
        // properties are searched.
        c = &m_commands.back();
    }
    if (!c->Find(id)) c->props.push_back({std::string(id), -1, value});
}

std::string SimDefaultDictionaryPath() { return build_paths::ShippedDictionary(); }
