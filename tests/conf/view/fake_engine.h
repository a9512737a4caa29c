// A table-driven stand-in for the engine's values: the flags, a value table
// and the selection answers that the view's rules read.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "conf/view/view_units.h"
#include "conf/view/view_values.h"

// Values() copies the plain fields when it is called, but its functions capture `this` and read
// the tables at each call. A test therefore sets the fields first, may still change the tables
// afterwards, and must keep this object alive and in place while the values are in use.
struct FakeEngine {
    using Key = std::pair<std::string, std::string>;

    bool connected = true;
    bool composite = false;
    bool fastMode = false;
    bool autoIntervalZero = false;
    std::string protocol = "P";
    int pollingInterval = 3;
    int sdiState = 0;
    int measureWait = 0;

    std::map<Key, std::string> values;      // missing: "" through value, "#" through dictValue
    std::map<Key, std::string> unitChars;   // missing: "###"
    std::map<Key, std::vector<UnitChoice>> units;
    // Selection strings by code as parameterSelected reads them: for "XF"
    // the option string, for any other code 16 characters own + composite.
    // A code without one selects nothing.
    std::map<std::string, std::string> selections;
    std::map<std::string, int> ownStates;  // commandState(code, true)
    std::map<std::string, int> allStates;  // commandState(code, false)
    std::vector<std::string> unsupported;
    std::vector<std::string> openViewRequests;  // commands of the view's requests still unanswered

    int Selected(const std::string& code, int position, bool firstOnly) const {
        auto it = selections.find(code);
        if (it == selections.end()) return 0;
        const std::string& s = it->second;
        // A position below 0 or past the end of the string counts as not selected, so a short
        // string is allowed.
        auto on = [&s](int i) { return i >= 0 && i < static_cast<int>(s.size()) && s[i] == '1'; };
        if (code == "XF") return on(position) ? 1 : 0;
        // The own half adds 1 and the composite half, 8 characters further on, adds 2. With '1' at
        // 2 and at 10, position 2 gives 1 + 2 = 3, or just 1 when `firstOnly` leaves the second
        // half out.
        return (on(position) ? 1 : 0) + (!firstOnly && on(position + 8) ? 2 : 0);
    }
    // A code absent from the chosen table has state 0, which commandActive takes as inactive for
    // either table.
    int State(const std::string& code, bool firstOnly) const {
        const auto& table = firstOnly ? ownStates : allStates;
        auto it = table.find(code);
        return it == table.end() ? 0 : it->second;
    }
    std::string Find(const std::map<Key, std::string>& table, const std::string& c, const std::string& p,
                     const std::string& missing) const {
        auto it = table.find({c, p});
        return it == table.end() ? missing : it->second;
    }

    ViewEngineValues Values() const {
        ViewEngineValues v;
        v.connected = connected;
        v.composite = composite;
        v.fastMode = fastMode;
        v.autoIntervalZero = autoIntervalZero;
        v.protocol = protocol;
        v.pollingInterval = pollingInterval;
        v.sdiState = sdiState;
        v.measureWait = measureWait;
        v.value = [this](const std::string& c, const std::string& p) { return Find(values, c, p, ""); };
        v.dictValue = [this](const std::string& c, const std::string& p) { return Find(values, c, p, "#"); };
        v.unitChar = [this](const std::string& c, const std::string& p) { return Find(unitChars, c, p, "###"); };
        v.units = [this](const std::string& c, const std::string& p) {
            auto it = units.find({c, p});
            return it == units.end() ? std::vector<UnitChoice>{} : it->second;
        };
        v.unitDesc = [this](const std::string& c, const std::string& p) {
            auto it = units.find({c, p});
            if (it == units.end()) return std::string();
            // The value stored under the same pair picks the description; a pair without units, or
            // a value that yields no description, gives an empty string.
            return FirstUnitDesc(it->second, Find(values, c, p, "")).value_or("");
        };
        v.parameterSelected = [this](const std::string& code, int position, bool firstOnly) {
            return Selected(code, position, firstOnly);
        };
        v.commandState = [this](const std::string& code, bool firstOnly) { return State(code, firstOnly); };
        v.commandActive = [this](const std::string& code, bool own) {
            const int state = State(code, own);
            // The two tables mark an active command differently: an own state counts only at 1,
            // the other only at 2 or 3, so a 1 in `allStates` is inactive.
            return own ? state == 1 : (state == 2 || state == 3);
        };
        v.supported = [this](const std::string& command) {
            // A command is supported unless a test lists it here, so the empty default list means
            // full support.
            for (const std::string& c : unsupported)
                if (c == command) return false;
            return true;
        };
        v.viewRequestOpen = [this](const std::string& command) {
            return std::find(openViewRequests.begin(), openViewRequests.end(), command) != openViewRequests.end();
        };
        return v;
    }
};
