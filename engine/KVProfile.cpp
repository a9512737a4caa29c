#include "engine/KVProfile.h"

#include "engine/KVComFile.h"

void CKVProfile::SetValue(const std::string& command, const std::string& propertyId, const std::string& value,
                          int mode) {
    m_dictionary.SetValue(command, propertyId, value, mode);
}

std::string CKVProfile::GetValue(const std::string& command, const std::string& propertyId) {
    return m_dictionary.GetValue(command, propertyId);
}

int CKVProfile::CopyDictionary(const KVComFile& engine) {
    // Emptied first: the view copies at every connection, and a copy added
    // in front of the old one would grow the list and move its ids away
    // from the engine's.
    m_dictionary.RemoveAll();
    const CKVComList& source = engine.GetDictionary();
    for (int id = 1; id <= source.GetCounter(); ++id) {
        const KVComCommand* from = source.FindByID(id);
        KVComCommand* to = m_dictionary.AddNew();
        to->SetName(from->GetName());
        to->SetDesc(from->GetDesc());
        to->SetType(from->GetType());
        const CKVPropList& props = from->GetProps();
        for (int propId = 1; propId <= props.GetCounter(); ++propId) {
            const KVComProp* fromProp = props.FindByID(propId);
            KVComProp* toProp = to->GetProps().AddNew();
            toProp->SetID(fromProp->GetID());
            toProp->SetDesc(fromProp->GetDesc());
            toProp->SetPos(fromProp->GetPos());
            toProp->SetValue(fromProp->GetValue(), CHANGE_NONE);
        }
    }
    return 1;
}
