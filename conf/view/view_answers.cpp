/*
 * Turns answered commands and entered intervals into plain data that the view carries out, so
 * nothing here touches a control or the port. DispatchAnswer collects ordered steps in a Steps
 * object, chosen by the command's name, the protocol letter and the composite flag.
 * PlanIntervalEntry goes the other way, from a control's notify id to the setting to store and
 * send. It shares kIntervalTargets with the slider lookup, so that releasing a slider and typing
 * in its edit lead to the same setting.
 */
#include "conf/view/view_answers.h"

#include "conf/view/view_display.h"
#include "platform/text.h"

namespace {

// Keeps each text step directly before its registering step, so the panel already holds the new
// values when the status line is composed.
class Steps {
public:
    void Add(ViewAction::Step step, const std::string& code = "", int flag = 0) {
        m_steps.push_back({step, code, flag, 0, "", ""});
    }
    // A data answer shown and registered.
    void Show(const std::string& code) {
        Add(ViewAction::ShowData, code);
        Add(ViewAction::DataMessage, code);
    }
    void ShowNmea(const std::string& code) {
        Add(ViewAction::ShowNmea, code);
        Add(ViewAction::DataMessage, NmeaDataCode(code));
    }
    void Interval(int editId, const std::string& command, const std::string& property) {
        m_steps.push_back({ViewAction::ShowIntervalSetting, "", 0, editId, command, property});
    }
    // Moves the list out, so it must be the last call on the object.
    std::vector<ViewAction> Take() { return std::move(m_steps); }

private:
    std::vector<ViewAction> m_steps;
};

bool IsSdiLetter(const std::string& letter) { return IsOneOf(letter, {"S", "R"}); }

struct IntervalTarget {
    int notifyId;
    int sliderId;
    const char* command;
    const char* property;
};
// Both wind pairs write to WU and differ only in the property, "A" or "I"; the notify id tells
// them apart.
const IntervalTarget kIntervalTargets[] = {
    {101, 1449, "WU", "A"}, {102, 1446, "WU", "I"}, {103, 1444, "TU", "I"}, {104, 1442, "RU", "I"}, {105, 1440, "IU", "I"},
};

}  // namespace

std::vector<ViewAction> DispatchAnswer(const std::string& name, const ViewEngineValues& engine) {
    Steps steps;
    const bool composite = engine.composite;
    const std::string& letter = engine.protocol;
    if (name == "XU") {
        if (!engine.connected) return {};
        if (IsSdiLetter(letter)) steps.Add(ViewAction::LayoutPanels);
        steps.Add(ViewAction::DataMessage, "R1");
        steps.Add(ViewAction::UpdatePolling, "", 1);
        steps.Add(ViewAction::UpdateStatusPanes);
    } else if (IsOneOf(name, {"r1", "r2", "r3", "r4", "R1", "R2", "R3", "R4"})) {
        // With composite set, a single panel's answer is ignored; the panels are then filled by r0
        // or R0.
        if (!composite) steps.Show(name);
    } else if (name == "r0") {
        if (composite)
            for (const char* code : {"r1", "r2", "r3", "r4"}) steps.Show(code);
    } else if (name == "R0") {
        // The XDR branch serves letters Q and N as well as any link that is not composite.
        // Composite with letter "P" gives eight steps, R1 to R4; with "Q" it gives eight steps for
        // XDRW to XDRA.
        if (composite && letter != "Q" && letter != "N")
            for (const char* code : {"R1", "R2", "R3", "R4"}) steps.Show(code);
        else
            for (const char* code : {"XDRW", "XDRP", "XDRR", "XDRA"}) steps.ShowNmea(code);
    } else if (IsOneOf(name, {"MC1", "MC2", "MC3", "MC4"})) {
        steps.Show(name);
        if (composite)
            for (const char* code : {"MC2", "MC3", "MC4"}) steps.Show(code);
    } else if (IsOneOf(name, {"WU", "RU", "TU", "IU"}) && engine.viewRequestOpen && engine.viewRequestOpen(name)) {
        // The answer to an earlier write, while the user's later one is still
        // to be answered: the interval shows what the user chose, and the
        // last answer shows what the device keeps. Shown now, the earlier
        // value would move the slider back, and the user's next step would
        // start from there.
    } else if (name == "WU") {
        // One WU answer carries both wind settings, so two pairs are updated.
        steps.Interval(1352, "WU", "A");
        steps.Interval(1353, "WU", "I");
    } else if (name == "RU") {
        steps.Interval(1114, "RU", "I");
    } else if (name == "TU") {
        steps.Interval(1357, "TU", "I");
    } else if (name == "IU") {
        steps.Interval(1118, "IU", "I");
    } else if (IsOneOf(name, {"XDRW", "XDRP", "XDRR", "XDRA"})) {
        steps.ShowNmea(name);
    } else if (name == "MWV") {
        if (!composite) steps.ShowNmea(name);
    }
    return steps.Take();
}

IntervalEntry PlanIntervalEntry(int notifyId, int value, bool connected, const std::string& protocol,
                                const std::function<bool(const std::string& command)>& viewRequestOpen) {
    IntervalEntry entry;
    // Set before the search because polling is planned again even for an id that matches no row.
    entry.pollingFlag = IsSdiLetter(protocol) ? 1 : 0;
    for (const IntervalTarget& target : kIntervalTargets) {
        if (target.notifyId != notifyId) continue;
        entry.command = target.command;
        entry.property = target.property;
        entry.text = plat::Format("%d", value);
        // With the link down, id 101 is stored but not sent, while id 103 is neither stored nor
        // sent, though its text is filled in.
        entry.store = connected || notifyId == 101 || notifyId == 102;
        // Without a callback no request counts as open, which gives mode 1.
        entry.storeMode = EntryStoreMode(viewRequestOpen && viewRequestOpen(entry.command));
        entry.send = connected;
    }
    return entry;
}

int EntryStoreMode(bool requestOpen) { return requestOpen ? 2 : 1; }

int IntervalNotifyIdOfSlider(int sliderId) {
    for (const IntervalTarget& target : kIntervalTargets)
        if (target.sliderId == sliderId) return target.notifyId;
    return 0;
}
