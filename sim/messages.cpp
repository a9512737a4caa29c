/*
 * Turns the command table and the simulated readings into message texts in two stages. The
 * selection functions walk a field list of the table and keep what the selection and option
 * strings allow; the caller then hands the resulting vector to a formatter. Most formatters ask
 * SimWeather for each field at the same time tMs and leave out fields without a reading, so a text
 * can hold fewer values than fields were selected. The wind sentence takes no vector and reads its
 * two fields directly. Nothing is kept between calls.
 */
#include "sim/messages.h"

#include <cctype>
#include <cstdio>

#include "sim/crc.h"
#include "sim/table.h"
#include "sim/weather.h"

namespace {

// Indexed by message number 1 to 5. Slot 0 is only a filler, as n = 0 is split into its parts
// before Selected is called.
const char* const kSelectionCommand[] = {"", "WU", "TU", "RU", "IU", "SU"};

// Whether the option string leaves the sensor of data message n at the
// 0-based position p present. An empty option string hides nothing.
bool IsPresent(const std::string& options, int n, int p) {
    // Only an explicit '0' hides a sensor; a string too short to reach the index leaves it
    // present.
    auto absent = [&](size_t index) { return index < options.size() && options[index] == '0'; };
    switch (n) {
    case 1: return !(p <= 2 ? absent(1) : absent(0));
    case 2: return !(p == 0 ? absent(2) : p <= 2 ? absent(3) : absent(4));
    case 3: return !((p <= 2 || p == 6) ? absent(5) : absent(6));
    case 4: return !absent(7);
    default: return true;
    }
}

// Returns the fields in list order, not in selection string order. With the built-in WU string
// "1111110001001000", the first half selects positions 1 to 6 (Dn to Sx), while the composite half
// "01001000" selects positions 2 and 5 (Dm and Sm).
std::vector<SimField> Selected(const SimCommandTable& table, const char* listName, int n, bool composite) {
    std::vector<SimField> out;
    const SimCommand* list = table.Find(listName);
    if (!list) return out;
    std::string selection = table.Get(kSelectionCommand[n], "R");
    std::string options = table.Get("XF", "f");
    for (const SimProperty& p : list->props) {
        // Each half of the selection string has eight places. This check also keeps the cast below
        // from wrapping for the position -1.
        if (p.pos < 1 || p.pos > 8) continue;
        size_t index = static_cast<size_t>(p.pos - 1 + (composite ? 8 : 0));
        // A selection string that is missing or too short selects nothing, unlike the option
        // string, which then hides nothing.
        if (index < selection.size() && selection[index] == '1' && IsPresent(options, n, p.pos - 1))
            out.push_back({p.id, p.pos});
    }
    return out;
}

struct Transducer {
    const char* field;
    char type;
    int id;
};

// Transducer type and id of each field in XDR sentences.
const Transducer kTransducers[] = {
    {"Dn", 'A', 0}, {"Dm", 'A', 1}, {"Dx", 'A', 2}, {"Sn", 'S', 0}, {"Sm", 'S', 1}, {"Sx", 'S', 2},
    {"Ta", 'C', 0}, {"Tp", 'C', 1}, {"Ua", 'H', 0}, {"Pa", 'P', 0},
    {"Rc", 'V', 0}, {"Rd", 'Z', 0}, {"Ri", 'R', 0}, {"Hc", 'V', 1}, {"Hd", 'Z', 1}, {"Hi", 'R', 1},
    {"Rp", 'R', 2}, {"Hp", 'R', 3},
    {"Sr", 'G', 0}, {"Tr", 'C', 3}, {"Sl", 'G', 2}, {"Ra", 'G', 3},
    {"Th", 'C', 2}, {"Vh", 'U', 0}, {"Vs", 'U', 1}, {"Vr", 'U', 2},
};

// Fields such as Ao, Rt and Id have no entry and give nullptr, which keeps them out of XDR
// sentences.
const Transducer* FindTransducer(const std::string& field) {
    for (const Transducer& t : kTransducers)
        if (field == t.field) return &t;
    return nullptr;
}

}  // namespace

namespace {

// The composite fields of lists 1 to last, in that order.
template <typename Fields>
std::vector<SimField> CompositeOf(const SimCommandTable& table, int last, Fields fields) {
    std::vector<SimField> out;
    for (int i = 1; i <= last; ++i) {
        // Calls back into the function that called this one, but with i of at least 1, so the
        // recursion ends after one level.
        auto part = fields(table, i, true);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace

std::vector<SimField> SimDataFields(const SimCommandTable& table, int n, bool composite) {
    // The composite argument has no effect here: the parts are fetched with true.
    if (n == 0) return CompositeOf(table, 5, SimDataFields);
    if (n < 1 || n > 5) return {};
    std::string list = "R" + std::to_string(n);
    return Selected(table, list.c_str(), n, composite);
}

std::vector<SimField> SimMeasurementFields(const SimCommandTable& table, int n, bool composite) {
    if (n == 0) return CompositeOf(table, 4, SimMeasurementFields);
    if (n < 1 || n > 4) return {};
    std::string list = "MC" + std::to_string(n);
    // A table without the MC list falls back to the data message list of the same number; the
    // selection string is the same either way.
    if (!table.Find(list)) list = "R" + std::to_string(n);
    return Selected(table, list.c_str(), n, composite);
}

std::string SimAsciiDataMessage(const SimCommandTable& table, char address, const std::string& code,
                                const std::vector<SimField>& fields, int64_t tMs, bool crcForm) {
    if (fields.empty()) return {};
    std::string line(1, address);
    // tolower is undefined for negative values, hence the cast by way of unsigned char.
    line += crcForm ? static_cast<char>(std::tolower(static_cast<unsigned char>(code[0]))) + code.substr(1) : code;
    for (const SimField& f : fields) {
        auto reading = SimWeather::Read(f.id, tMs, table);
        if (!reading) continue;
        line += "," + f.id + "=" + reading->value + reading->unit;
    }
    // The CRC covers the whole line from the address on, so it must be computed after the last
    // field is added.
    return crcForm ? line + SimCrc3(line) : line;
}

int SimAddressValue(char a) {
    if (a >= '0' && a <= '9') return a - '0';
    if (a >= 'A' && a <= 'Z') return a - 'A' + 10;
    if (a >= 'a' && a <= 'z') return a - 'a' + 36;
    return 0;
}

std::string SimNmeaXdr(const SimCommandTable& table, char address, const std::vector<SimField>& fields,
                       int64_t tMs) {
    std::string body = "WIXDR";
    bool any = false;
    for (const SimField& f : fields) {
        const Transducer* t = FindTransducer(f.id);
        auto reading = SimWeather::Read(f.id, tMs, table);
        if (!t || !reading) continue;
        std::string unit = t->type == 'U' ? "V" : reading->unit;  // volts, whatever the heating state
        body += ",";
        body += t->type;
        // The name is a sum: Tp has id 1, so at address "2" it is sent as 3.
        body += "," + reading->value + "," + unit + "," + std::to_string(t->id + SimAddressValue(address));
        any = true;
    }
    return any ? SimNmeaSentence(body) : std::string();
}

std::string SimNmeaMwv(const SimCommandTable& table, int64_t tMs) {
    auto angle = SimWeather::Read("Dm", tMs, table);
    auto speed = SimWeather::Read("Sm", tMs, table);
    return SimNmeaSentence("WIMWV," + angle->value + ",R," + speed->value + "," + speed->unit + ",A");
}

std::string SimNmeaText(const std::string& text) { return SimNmeaSentence("WITXT,01,01,07," + text); }

std::vector<std::string> SimSdiValues(const SimCommandTable& table, const std::vector<SimField>& fields,
                                      int64_t tMs) {
    std::vector<std::string> out;
    for (const SimField& f : fields) {
        auto reading = SimWeather::Read(f.id, tMs, table);
        if (!reading) continue;
        // A value without a minus gets a plus, so 0.0 becomes "+0.0".
        out.push_back(reading->value.front() == '-' ? reading->value : "+" + reading->value);
    }
    return out;
}
