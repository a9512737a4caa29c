// The device's command table: its settings commands with their properties in
// the device's order and current values, and the field lists of its data
// messages (R1 to R5) and SDI-12 measurements (MC1 to MC4).
//
// The table is built from the command dictionary "kvheron.xml" when one is
// given (commands, properties, their order and PropertyPos come from it) and
// filled with the simulator's own realistic default values; without a
// dictionary it is the built-in table alone. Entries of the dictionary that
// only hold received data (NMEA groups, test readings, r0 to r5) are not
// device commands; R1 to R5 and MC1 to MC4 are kept for their field lists.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

struct SimProperty {
    std::string id;
    int pos = -1;        // 1-based position in the selection string, -1 none
    std::string value;   // settings only; selection strings without "&"
};

struct SimCommand {
    std::string name;
    std::vector<SimProperty> props;

    SimProperty* Find(std::string_view id);
    const SimProperty* Find(std::string_view id) const;
};

class SimCommandTable {
public:
    // The built-in commands and default values.
    static SimCommandTable BuiltIn();
    // Commands and properties from the dictionary text, values from the
    // built-in defaults ("0" where the built-in table has none). A dictionary
    // without any command gives the built-in table.
    static SimCommandTable FromDictionary(std::istream& in);
    // The same from a file; the built-in table when the file cannot be read.
    static SimCommandTable FromDictionaryFile(const std::string& path);

    SimCommand* Find(std::string_view name);
    const SimCommand* Find(std::string_view name) const;
    // A settings command: everything but the data-message and measurement
    // entries.
    static bool IsSettingsCommand(std::string_view name);
    void Remove(std::string_view name);
    void RemoveProperty(std::string_view code, std::string_view id);

    // The value of a settings property, "" when there is none.
    std::string Get(std::string_view code, std::string_view id) const;
    // Sets an existing property; false when the command or property is missing.
    bool Set(std::string_view code, std::string_view id, std::string value);
    // Adds the property (and its command) at the end when missing.
    void Ensure(std::string_view code, std::string_view id, const std::string& value);

    const std::vector<SimCommand>& Commands() const { return m_commands; }

private:
    std::vector<SimCommand> m_commands;
};

// The default path of the dictionary in the source tree (res/kvheron.xml).
std::string SimDefaultDictionaryPath();
