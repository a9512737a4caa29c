// KVProfileBase: a settings store addressed by command code and PropertyID.
// The engine (KVComFile) and a settings profile (CKVProfile) implement it,
// so dialogs read and write either alike.
#pragma once

#include <string>

// Change modes of SetValue: 0 stores a value as the device's (nothing to
// send), 1 stores it and marks it changed only when it differs, 2 stores it
// and always marks it changed; any other mode becomes the change state.
enum : int {
    CHANGE_NONE = 0,
    CHANGE_IF_DIFFERENT = 1,
    CHANGE_ALWAYS = 2,
};

class KVProfileBase {
public:
    virtual void SetValue(const std::string& command, const std::string& propertyId, const std::string& value,
                          int mode) = 0;
    virtual std::string GetValue(const std::string& command, const std::string& propertyId) = 0;

protected:
    ~KVProfileBase() = default;  // implementations have their own virtual destructors
};
