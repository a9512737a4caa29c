/*
 * Turns a received answer into an ordered list of static ids and texts, without touching a window.
 * DataMessageTexts and NmeaAnswerTexts pick a branch by the message code, and a PanelWriter bound
 * to that code collects the texts. The row tables tie each value static to its unit static and to
 * the property that is looked up through the engine getters. Order matters: where a static appears
 * twice in a list, the later text is the one that stays. A code that no branch accepts gives an
 * empty list, which leaves the display as it was.
 */
#include "conf/view/view_display.h"

#include <cctype>

#include "conf/view/view_units.h"
#include "platform/text.h"

namespace {

// One value static with its unit static and the PropertyID it shows.
struct FieldRow {
    int value;
    int unit;
    const char* property;
    // True for a count of seconds, which Value passes through DurationText instead of showing the
    // number.
    bool duration = false;
};

// SdiWind depends on this order by index: rows 0 to 2 are the directions and rows 3 to 5 the
// speeds. XdrWind depends on the same order in kXdrWind.
const std::vector<FieldRow> kAsciiWind = {
    {1345, 1601, "Dn"}, {1342, 1602, "Dm"}, {1348, 1603, "Dx"},
    {1349, 1604, "Sn"}, {1350, 1605, "Sm"}, {1351, 1606, "Sx"},
};
const std::vector<FieldRow> kAsciiPtu = {{1354, 1607, "Ta"}, {1355, 1608, "Ua"}, {1356, 1609, "Pa"}};
// The precipitation values in the order they are shown, then their units in
// the order those are shown.
const std::vector<FieldRow> kPrecipitationValues = {
    {1358, 1610, "Rc"}, {1360, 1611, "Rd", true}, {1361, 1612, "Ri"}, {1362, 1341, "Hc"},
    {1365, 1613, "Hd", true}, {1366, 1614, "Hi"}, {1364, 1620, "Rp"}, {1367, 1622, "Hp"},
};
// These rows are used for units only, so they carry no duration flag; Unit does not read it.
const std::vector<FieldRow> kPrecipitationUnits = {
    {1358, 1610, "Rc"}, {1360, 1611, "Rd"}, {1361, 1612, "Ri"}, {1362, 1341, "Hc"},
    {1365, 1613, "Hd"}, {1366, 1614, "Hi"}, {1364, 1620, "Rp"}, {1367, 1622, "Hp"},
};
const std::vector<FieldRow> kXdrWind = {
    {1345, 1601, "A0"}, {1342, 1602, "A1"}, {1348, 1603, "A2"},
    {1349, 1604, "S0"}, {1350, 1605, "S1"}, {1351, 1606, "S2"},
};
// Static 1356 comes before 1355 here, the reverse of kAsciiPtu, and ValuesWithUnits keeps the
// order of the rows.
const std::vector<FieldRow> kXdrPtu = {{1354, 1607, "C0"}, {1356, 1609, "P0"}, {1355, 1608, "H0"}};
const std::vector<FieldRow> kXdrPrecipitation = {
    {1358, 1610, "V0"}, {1360, 1611, "Z0", true}, {1361, 1612, "R0"}, {1362, 1341, "V1"},
    {1365, 1613, "Z1", true}, {1366, 1614, "R1"}, {1364, 1620, "R2"}, {1367, 1622, "R3"},
};
const std::vector<FieldRow> kAnalog = {{1369, 1615, "Sr"}, {1371, 1616, "Tr"}, {1373, 1617, "Sl"}, {1375, 1618, "Ra"}};
const std::vector<FieldRow> kXdrAnalog = {{1369, 1615, "G0"}, {1371, 1616, "G1"}, {1373, 1617, "G2"}, {1375, 1618, "G3"}};

// Collects texts for one message code in call order. It holds references to the code and to the
// engine values, so both must outlive the writer; here they are parameters of the function that
// creates it.
class PanelWriter {
public:
    PanelWriter(const std::string& code, const ViewEngineValues& engine) : m_code(code), m_engine(engine) {}

    // A duration is read with dictValue and formatted; the other values come from value and are
    // shown as they are.
    void Value(const FieldRow& row) {
        m_texts.push_back({row.value, row.duration ? DurationText(m_engine.dictValue(m_code, row.property))
                                                    : m_engine.value(m_code, row.property)});
    }
    // The unit character is looked up under the same code and property as the value. A fixed text,
    // where one is given, is handed on to UnitText together with it.
    void Unit(const FieldRow& row, const std::string& fixed = "") {
        m_texts.push_back({row.unit, UnitText(m_code, row.property, m_engine.unitChar(m_code, row.property), fixed)});
    }
    void Text(int id, const std::string& text) { m_texts.push_back({id, text}); }
    void Values(const std::vector<FieldRow>& rows) {
        for (const FieldRow& row : rows) Value(row);
    }
    void Units(const std::vector<FieldRow>& rows) {
        for (const FieldRow& row : rows) Unit(row);
    }
    void ValuesWithUnits(const std::vector<FieldRow>& rows) {
        for (const FieldRow& row : rows) {
            Value(row);
            Unit(row);
        }
    }
    void Append(const std::vector<StaticText>& texts) { m_texts.insert(m_texts.end(), texts.begin(), texts.end()); }
    // Moves the list out, so this must be the last call on the writer.
    std::vector<StaticText> Take() { return std::move(m_texts); }

private:
    const std::string& m_code;
    const ViewEngineValues& m_engine;
    std::vector<StaticText> m_texts;
};

bool IsAsciiLetter(const std::string& letter) { return IsOneOf(letter, {"P", "p", "A", "a"}); }

// The units do not come from the answer: directions get the constant "deg" and speeds the
// description of the "WU", "U" setting. Each group of three values is followed by its three units.
void SdiWind(PanelWriter& out, const ViewEngineValues& engine) {
    for (size_t i = 0; i < 3; ++i) out.Value(kAsciiWind[i]);
    for (size_t i = 0; i < 3; ++i) out.Text(kAsciiWind[i].unit, "deg");
    const std::string speedUnit = engine.unitDesc("WU", "U");
    for (size_t i = 3; i < 6; ++i) out.Value(kAsciiWind[i]);
    for (size_t i = 3; i < 6; ++i) out.Text(kAsciiWind[i].unit, speedUnit);
}

// An SDI-12 answer carries no unit characters: the solar radiation and the
// level have their fixed units, the auxiliary temperature takes the unit of
// the temperature setting ("TU", "T") and the auxiliary rain that of the rain
// setting ("RU", "U").
void SdiAnalog(PanelWriter& out, const ViewEngineValues& engine) {
    out.Values(kAnalog);
    // The hex escape has to end the literal, because hex digits after it would be read as part of
    // the same character.
    out.Text(1615, "W/m\xB2");
    out.Text(1616, UnitText("R4", "Tr", engine.value("TU", "T")));
    out.Text(1617, "V");
    // Only the first text of the returned list is needed. The list may be empty, and then the unit
    // is emptied, as front() must not be called on an empty vector.
    const std::vector<StaticText> rain = PrecipitationUnitTexts(engine.value("RU", "U"), "");
    out.Text(1618, rain.empty() ? std::string() : rain.front().text);
}

void XdrWind(PanelWriter& out, const ViewEngineValues& engine) {
    const bool firstOnly = !engine.composite;
    int position = 0;
    for (const FieldRow& row : kXdrWind) {
        // The unit is emptied first for every row. A selected field sets it again below, so an
        // unselected one ends with neither value nor unit.
        out.Text(row.unit, "");
        // The position advances for each row, selected or not, so the row order of kXdrWind must
        // match positions 0 to 5 of the "R1" selection.
        if (engine.parameterSelected("R1", position++, firstOnly) != 0) {
            out.Value(row);
            out.Unit(row);
        } else {
            out.Text(row.value, "");
        }
    }
}

// Fills only the middle direction and speed statics, 1342 and 1350, with their units. The other
// four wind values are not in the list and keep their text.
void Mwv(PanelWriter& out, const ViewEngineValues& engine) {
    out.Value({1342, 1602, "A"});
    out.Text(1602, "deg");
    out.Value({1350, 1605, "S"});
    // Without a matching unit, 1605 is left out of the list and keeps its text.
    if (auto unit = LastUnitDesc(engine.units("MWV", "SU"), engine.dictValue("MWV", "SU"))) out.Text(1605, *unit);
}

}  // namespace

// Splits off hours first and then minutes. For "3725", hours is 1 and 125 seconds remain, which
// gives 2 minutes and 5 seconds: "01:02:05".
std::string DurationText(const std::string& value) {
    if (value.empty()) return "00:00:00";
    // The cast is needed because isdigit is undefined for a negative char, which a byte above 127
    // can be.
    if (!std::isdigit(static_cast<unsigned char>(value[0]))) return value;
    long long n = LeadingInt(value);
    long long hours = 0;
    long long minutes = 0;
    if (n > 3599) {
        hours = n / 3600;
        n %= 3600;
    }
    if (n > 59) minutes = n / 60;
    return plat::Format("%02lld:%02lld:%02lld", hours, minutes, n % 60);
}

std::optional<int> IntervalSettingValue(const std::string& property, const std::string& value) {
    const int n = LeadingInt(value);
    // For other properties a 0 is a valid position and is returned.
    if ((property == "I" || property == "A") && n == 0) return std::nullopt;
    return n;
}

std::vector<StaticText> DataMessageTexts(const std::string& code, const ViewEngineValues& engine) {
    // Passed to the getters so that, with the composite off, only the command's own message
    // counts.
    const bool notComposite = !engine.composite;
    const std::string& letter = engine.protocol;
    PanelWriter out(code, engine);
    if (code == "MC1" && engine.commandActive("R1", notComposite)) {
        SdiWind(out, engine);
    } else if (code == "MC2" && engine.commandActive("R2", notComposite)) {
        out.Values(kAsciiPtu);
        // The SDI-12 units come from the settings: the "T" setting is shown as its raw value,
        // humidity is always "%", and pressure takes the unit's description.
        out.Text(1607, engine.value("TU", "T"));
        out.Text(1608, "%");
        out.Text(1609, engine.unitDesc("TU", "P"));
    } else if (code == "MC3" && engine.commandActive("R3", notComposite)) {
        out.Values(kPrecipitationValues);
        out.Append(SdiPrecipitationUnitTexts(engine.value("RU", "U"), engine.value("RU", "S")));
    } else if (code == "MC4" && engine.commandActive("R4", notComposite)) {
        SdiAnalog(out, engine);
    } else if ((code == "R1" || code == "r1") && engine.commandActive("R1", notComposite) && IsAsciiLetter(letter)) {
        // Each value is followed directly by its unit here, while the other ASCII branches set all
        // values first and then the units.
        out.ValuesWithUnits(kAsciiWind);
    } else if ((code == "R2" || code == "r2") && engine.commandState("R2", notComposite) != 0 && IsAsciiLetter(letter)) {
        out.Values(kAsciiPtu);
        out.Units(kAsciiPtu);
    } else if ((code == "R3" || code == "r3") && engine.commandState("R3", notComposite) != 0 && IsAsciiLetter(letter)) {
        out.Values(kPrecipitationValues);
        // This message is accepted in protocol "N" too, unlike the three before it.
        out.Units(kPrecipitationUnits);
    } else if ((code == "R4" || code == "r4") && engine.commandState("R4", notComposite) != 0 &&
               (IsAsciiLetter(letter) || letter == "N")) {
        out.Values(kAnalog);
        // Solar radiation and level have fixed units; the other two take theirs from the unit
        // character in the answer.
        out.Unit({1369, 1615, "Sr"}, "W/m\xB2");
        out.Unit({1371, 1616, "Tr"});
        out.Unit({1373, 1617, "Sl"}, "V");
        out.Unit({1375, 1618, "Ra"});
    }
    return out.Take();
}

// Checks neither the protocol nor the composite state itself; only the wind branch asks, field by
// field, whether a value is selected. The lookups go by the NMEA code, such as "XDRP", and not by
// the "R" code.
std::vector<StaticText> NmeaAnswerTexts(const std::string& code, const ViewEngineValues& engine) {
    PanelWriter out(code, engine);
    if (code == "XDRW")
        XdrWind(out, engine);
    else if (code == "MWV")
        Mwv(out, engine);
    else if (code == "XDRP")
        out.ValuesWithUnits(kXdrPtu);
    else if (code == "XDRR")
        out.ValuesWithUnits(kXdrPrecipitation);
    else if (code == "XDRA")
        out.ValuesWithUnits(kXdrAnalog);
    return out.Take();
}

std::string NmeaDataCode(const std::string& code) {
    if (code == "XDRW" || code == "MWV") return "R1";
    if (code == "XDRP") return "R2";
    if (code == "XDRR") return "R3";
    if (code == "XDRA") return "R4";
    return "";
}

std::vector<StaticText> ConnectedPrecipitationTexts() {
    // The durations start as "00:00:00", the same text that DurationText gives for an empty value.
    // The unit statics are not in the list and stay as they are.
    return {{1358, "0.00"}, {1360, "00:00:00"}, {1361, "0.0"}, {1362, "0.0"},
            {1365, "00:00:00"}, {1366, "0.0"}, {1364, "0.0"}, {1367, "0.0"}};
}
