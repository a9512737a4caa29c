// CKVProfile: a settings store of its own, independent of the connected
// device: a copy of the engine's dictionary with values, so that a whole
// settings set can be prepared, loaded from or saved to a profile file,
// serve as a backup and be written to a device later.
#pragma once

#include <string>

#include "engine/KVComList.h"
#include "engine/KVProfileBase.h"

class KVComFile;

class CKVProfile : public KVProfileBase {
public:
    CKVProfile() = default;
    CKVProfile(const CKVProfile&) = delete;
    CKVProfile& operator=(const CKVProfile&) = delete;

    void SetValue(const std::string& command, const std::string& propertyId, const std::string& value,
                  int mode) override;
    // "#" for a missing command or property; the supported flag plays no part.
    std::string GetValue(const std::string& command, const std::string& propertyId) override;
    virtual ~CKVProfile() = default;

    // Replaces the profile's dictionary by a copy of the engine's: each
    // command's name, description and type, each property's PropertyID,
    // description, position and value, nothing pending; no units. Always
    // returns 1.
    int CopyDictionary(const KVComFile& engine);

    CKVComList& GetDictionary() { return m_dictionary; }
    const std::string& GetProfileName() const { return m_profileName; }
    void SetProfileName(const std::string& name) { m_profileName = name; }
    const std::string& GetProfileFolder() const { return m_profileFolder; }
    void SetProfileFolder(const std::string& folder) { m_profileFolder = folder; }

private:
    CKVComList m_dictionary;
    std::string m_profileName;
    std::string m_profileFolder;
};
