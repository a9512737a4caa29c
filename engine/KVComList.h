// The command dictionary: commands, their properties (settings or data
// fields) and the units or choices of each property, with the current value
// of every property.
//
// Each list owns its elements and hands out ids 1, 2, 3 ... in order of
// creation. New elements stand at the head of the list; every lookup and
// walk starts at the head, so of two elements with the same name the newest
// is found. Users visit elements in creation order by id, 1..GetCounter().
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One unit or choice of a property.
class KVComUnit {
public:
    virtual ~KVComUnit() = default;

    std::string GetID() const { return m_unitId; }
    void SetID(const std::string& id) { m_unitId = id; }
    std::string GetDesc() const { return m_unitDesc; }
    void SetDesc(const std::string& desc) { m_unitDesc = desc; }

    int m_id = 0;  // sequential id within its property, set by the list

private:
    std::string m_unitId;    // the value the device uses for this choice
    std::string m_unitDesc;  // its text for the user
};

// Common storage of the three lists: creation order in the vector, the head
// (newest) at its end.
template <class T>
class KVOwningList {
public:
    T* AddNew() {
        auto element = std::make_unique<T>();
        element->m_id = NextID();
        m_elements.push_back(std::move(element));
        return m_elements.back().get();
    }
    int NextID() { return ++m_counter; }
    T* FindByID(int id) const {
        if (id < 1 || id > static_cast<int>(m_elements.size())) return nullptr;
        return m_elements[static_cast<size_t>(id - 1)].get();
    }
    void RemoveAll() {
        m_elements.clear();
        m_counter = 0;
    }
    int GetCounter() const { return m_counter; }

protected:
    // Walks from the head (newest) to the tail.
    template <class Pred>
    T* FindFromHead(Pred pred) const {
        for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
            if (pred(**it)) return it->get();
        return nullptr;
    }
    const std::vector<std::unique_ptr<T>>& Elements() const { return m_elements; }

private:
    std::vector<std::unique_ptr<T>> m_elements;
    int m_counter = 0;
};

class CKVUnitList : public KVOwningList<KVComUnit> {
public:
    int GetCount() const { return static_cast<int>(Elements().size()); }
};

// One property of a command: a setting or a data field.
class KVComProp {
public:
    virtual ~KVComProp() = default;

    const std::string& GetID() const { return m_propertyId; }
    void SetID(const std::string& id) { m_propertyId = id; }
    std::string GetDesc() const { return m_propertyDesc; }
    void SetDesc(const std::string& desc) { m_propertyDesc = desc; }
    int GetPos() const { return m_propertyPos; }
    void SetPos(int pos) { m_propertyPos = pos; }
    std::string GetValue() const { return m_value; }
    // Stores a value with a change mode (see KVProfileBase.h).
    void SetValue(const std::string& value, int mode);
    std::string GetValue2() const { return m_value2; }
    void SetValue2(const std::string& value2) { m_value2 = value2; }
    int GetType() const { return m_propertyType; }
    void SetType(int type) { m_propertyType = type; }
    int GetState() const { return m_changeState; }
    void SetState(int state) { m_changeState = state; }
    // A device's answer has given the value since the port was last opened
    // (KVComFile::Connect forgets it): a value never reported is the
    // dictionary's empty text, not the device's.
    bool IsReported() const { return m_reported; }
    void SetReported(bool reported) { m_reported = reported; }
    int GetAvailability() const { return m_availability; }
    // Stores the availability state; unless it is 3 the value is emptied.
    void SetAvailability(int state);

    CKVUnitList& GetUnits() { return m_units; }
    const CKVUnitList& GetUnits() const { return m_units; }

    int m_id = 0;  // sequential id within its command, set by the list

private:
    CKVUnitList m_units;
    std::string m_propertyId;
    std::string m_propertyDesc;
    int m_propertyPos = -1;  // 1-based place in the message and the selection strings, -1 = none
    std::string m_value;
    std::string m_value2;    // data commands: the unit character split off the value
    int m_availability = 0;
    int m_changeState = 0;   // 0 = the device's value; otherwise to be sent
    int m_propertyType = 0;
    bool m_reported = false;
};

// Names compared first by their length and first character: most lookups of
// an answer's items and codes miss on those.
inline bool SameName(const std::string& a, std::string_view b) {
    return a.size() == b.size() && (b.empty() || a[0] == b[0]) && std::string_view(a) == b;
}

class CKVPropList : public KVOwningList<KVComProp> {
public:
    KVComProp* FindByName(std::string_view propertyId) const {
        return FindFromHead([&](const KVComProp& p) { return SameName(p.GetID(), propertyId); });
    }
    // True when every property has that change state (true for an empty list).
    bool AllInState(int state) const;
};

// One command of the dictionary.
class KVComCommand {
public:
    virtual ~KVComCommand() = default;

    const std::string& GetName() const { return m_commandName; }
    void SetName(const std::string& name) { m_commandName = name; }
    std::string GetDesc() const { return m_commandDesc; }
    void SetDesc(const std::string& desc) { m_commandDesc = desc; }
    int GetType() const { return m_commandType; }
    void SetType(int type) { m_commandType = type; }
    int GetID() const { return m_id; }
    void SetID(int id) { m_id = id; }
    int IsSupported() const { return m_supported; }
    void SetSupported(int supported) { m_supported = supported; }
    // The device answered the command since the program started: a read-out
    // in which it stays silent does not find it unsupported.
    bool WasAnswered() const { return m_answered; }
    void SetAnswered() { m_answered = true; }
    int GetPropCount() const { return m_props.GetCounter(); }

    CKVPropList& GetProps() { return m_props; }
    const CKVPropList& GetProps() const { return m_props; }

    int m_id = 0;  // sequential id within the dictionary, set by the list

private:
    CKVPropList m_props;
    std::string m_commandName;  // the code as sent to the device, the key of every lookup
    std::string m_commandDesc;
    int m_commandType = 0;      // 1 = read at connection, 2 = data command
    int m_supported = 1;
    bool m_answered = false;
};

// Command types that the engine interprets.
enum : int {
    CMD_TYPE_READOUT = 1,
    CMD_TYPE_DATA = 2,
};

class CKVComList : public KVOwningList<KVComCommand> {
public:
    KVComCommand* FindByName(std::string_view name) const {
        return FindFromHead([&](const KVComCommand& c) { return SameName(c.GetName(), name); });
    }
    KVComProp* FindProp(const std::string& code, const std::string& propertyId) const;

    // Value operations by (command code, PropertyID); the miss values are
    // "#", "###", the empty text and 0. The supported flag is not consulted.
    std::string GetValue(const std::string& code, const std::string& propertyId) const;
    std::string GetValue2(const std::string& code, const std::string& propertyId) const;
    std::string GetValueNoLast(const std::string& code, const std::string& propertyId) const;
    int GetPropPos(const std::string& code, const std::string& propertyId) const;
    // A missing command or property shows a message box and changes nothing.
    void SetValue(const std::string& code, const std::string& propertyId, const std::string& value, int mode);
};
