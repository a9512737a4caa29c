// Test-mode answers: the raw readings of one sensor, stored into the test
// pseudo-command that the test selection ("XU", "T") names, and told to the
// window that listens under "TR".
#include "engine/KVComFile.h"

namespace {

struct TestReadings {
    const char* selection;  // the value of ("XU", "T")
    const char* command;
    const char* prefix;     // the properties are prefix + 1 .. prefix + count
    int count;
    bool lastTakesRest;     // the last property takes the rest of the line, surplus fields included
};

constexpr TestReadings kTestReadings[] = {
    {"1", "WT", "W", 24, true},
    {"4", "PT", "P", 8, false},
    {"8", "RT", "R", 8, true},
    {"16", "AT", "A", 6, true},
};

const TestReadings* FindTestReadings(const std::string& selection) {
    for (const TestReadings& readings : kTestReadings)
        if (selection == readings.selection) return &readings;
    return nullptr;
}

// The field up to the next comma, removed from rest with the comma; empty
// with rest unchanged when no comma is left.
std::string TakeField(std::string& rest) {
    const size_t comma = rest.find(',');
    if (comma == std::string::npos) return "";
    std::string field = rest.substr(0, comma);
    rest.erase(0, comma + 1);
    return field;
}

}  // namespace

bool KVComFile::ParseTestAnswer(const std::string& line, int& commandId) {
    commandId = 0;
    const TestReadings* readings = FindTestReadings(GetValue("XU", "T"));
    if (!readings) return true;

    const size_t comma = line.find(',');
    std::string rest = comma == std::string::npos ? std::string() : line.substr(comma + 1);
    for (int i = 1; i <= readings->count; ++i) {
        std::string value;
        if (i < readings->count)
            value = TakeField(rest);
        else if (readings->lastTakesRest || rest.find(',') == std::string::npos)
            value = rest;  // also the last field of a PT line that ends without a further comma
        else
            value = TakeField(rest);
        SetValue(readings->command, readings->prefix + std::to_string(i), value, CHANGE_IF_DIFFERENT);
    }

    const KVComCommand* command = m_dictionary.FindByName(readings->command);
    if (!command) return true;  // nothing was stored: nobody is told
    commandId = command->GetID();
    if (COutMessage* listener = m_queue.FindPending("TR")) m_queue.Notify(*listener, commandId, 1);
    return true;
}
