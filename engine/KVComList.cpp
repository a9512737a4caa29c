/*
 * Looks up properties by command code and property name, and changes a value together with its
 * change state. The getters go through FindProp, whose null covers a missing command and a missing
 * property alike. The list's SetValue does both lookups itself, so that its message can name the
 * one that failed.
 */
#include "engine/KVComList.h"

#include "engine/KVProfileBase.h"
#include "platform/msgbox.h"
#include "platform/text.h"

using namespace plat;

void KVComProp::SetValue(const std::string& value, int mode) {
    if (mode == CHANGE_ALWAYS) {
        m_value = value;
        m_changeState = 1;
    } else if (mode == CHANGE_IF_DIFFERENT) {
        // An equal value leaves the change state alone, so a 1 set earlier stays 1.
        if (value != m_value) {
            m_value = value;
            m_changeState = 1;
        }
    } else {
        m_value = value;
        // Any other mode becomes the change state itself, even when the value is the same.
        m_changeState = mode;
    }
}

void KVComProp::SetAvailability(int state) {
    m_availability = state;
    if (state != 3) SetValue("", CHANGE_NONE);
}

bool CKVPropList::AllInState(int state) const {
    for (const auto& prop : Elements())
        if (prop->GetState() != state) return false;
    return true;
}

KVComProp* CKVComList::FindProp(const std::string& code, const std::string& propertyId) const {
    const KVComCommand* command = FindByName(code);
    return command ? command->GetProps().FindByName(propertyId) : nullptr;
}

std::string CKVComList::GetValue(const std::string& code, const std::string& propertyId) const {
    const KVComProp* prop = FindProp(code, propertyId);
    return prop ? prop->GetValue() : "#";
}

std::string CKVComList::GetValue2(const std::string& code, const std::string& propertyId) const {
    const KVComProp* prop = FindProp(code, propertyId);
    return prop ? prop->GetValue2() : "###";
}

std::string CKVComList::GetValueNoLast(const std::string& code, const std::string& propertyId) const {
    const KVComProp* prop = FindProp(code, propertyId);
    if (!prop) return "";
    std::string value = prop->GetValue();
    // Cuts one character whatever it is: "12.5M" gives "12.5", and an empty value stays empty.
    if (!value.empty()) value.pop_back();
    return value;
}

int CKVComList::GetPropPos(const std::string& code, const std::string& propertyId) const {
    const KVComProp* prop = FindProp(code, propertyId);
    // A miss gives 0, while a property found without a place gives -1, so test for both.
    return prop ? prop->GetPos() : 0;
}

void CKVComList::SetValue(const std::string& code, const std::string& propertyId, const std::string& value,
                          int mode) {
    KVComCommand* command = FindByName(code);
    if (!command) {
        // Each failed call shows its own box: with "WT" missing, ParseTestAnswer's loop over 24
        // readings would show 24.
        AfxMessageBox(Format("Try to set unsupported command (%s)", code.c_str()), MB_OK);
        return;
    }
    KVComProp* prop = command->GetProps().FindByName(propertyId);
    if (!prop) {
        AfxMessageBox(Format("Try to set unsupported property (%s) for command (%s).", propertyId.c_str(),
                             code.c_str()),
                      MB_OK);
        return;
    }
    prop->SetValue(value, mode);
}
