// The settings backup file "bslbackup.kvb": one section per command, one key
// per PropertyID, the values as the engine read them from the device.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "conf/update/DlgBootLoader.h"
#include "conf/update/IniFile.h"
#include "conf/update/bootloader_rules.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/thread.h"

using namespace plat;

bool CDlgBootLoader::IsValidProtocolLetter(const std::string& letter) { return ::IsValidProtocolLetter(letter); }

// The backup is written under a temporary name, read back and compared value
// by value, and only then renamed over the previous one: until the new backup
// is complete and verified the previous one stays as it was, so an
// interrupted or failed backup never costs the only good copy. It holds what
// the device reported: a property it did not report has no value of the
// device's to give back, and an empty one written back could blank a setting
// of the new firmware.
bool CDlgBootLoader::BackupSettings() {
    // A section that the device had and did not give now (it fell silent
    // at its request) would be lost with the new firmware.
    if (!MissingBackupSections(m_pEngine->GetDictionary()).empty()) return false;
    std::error_code ignored;
    MakeFolders(std::filesystem::path(m_backupPath).parent_path().string());
    const std::string temporary = m_backupPath + ".new";
    std::filesystem::remove(temporary, ignored);

    CIniFile file(temporary);
    const CKVComList& dictionary = m_pEngine->GetDictionary();
    struct Saved {
        std::string code, propertyId, value;
    };
    std::vector<Saved> saved;
    bool written = true;
    for (const std::string& code : BackupCommandOrder()) {
        const KVComCommand* command = dictionary.FindByName(code);
        if (!command) continue;
        for (int id = 1; id <= command->GetPropCount() && written; ++id) {
            const KVComProp* prop = command->GetProps().FindByID(id);
            if (!prop || !prop->IsReported() || IsLeftOutOfBackup(code, prop->GetID())) continue;
            saved.push_back({code, prop->GetID(), m_pEngine->GetValue(code, prop->GetID())});
            // Quoted where the INI rules would change it, so that it reads back as it was.
            written = file.WriteString(QuoteIniValue(saved.back().value), saved.back().propertyId, code);
        }
    }
    // What the restore will read must be what the device had, and what it
    // can take back: a backup that the restore would refuse is none.
    for (const Saved& s : saved) {
        if (!written) break;
        written = file.HasKey(s.propertyId, s.code) && file.GetString(s.propertyId, s.code) == s.value;
    }
    if (written) written = FindBackupFault(temporary, dictionary).kind == BackupFault::None;
    std::error_code error;
    if (written) std::filesystem::rename(temporary, m_backupPath, error);
    if (!written || error) {
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

// A backup holds, whatever else the device reported, its serial number
// (the id of the factory writes and the question before a restore) and its
// communication mode (the restore's last step), and only values that the
// device can take back (FindBackupFault).
bool CDlgBootLoader::BackupExists() const {
    return FindBackupFault(m_backupPath, m_pEngine->GetDictionary()).kind == BackupFault::None;
}

bool CDlgBootLoader::IsRestoreOwed() const {
    std::error_code ignored;
    return std::filesystem::exists(m_backupPath + kRestoreOwedSuffix, ignored);
}

void CDlgBootLoader::SetRestoreOwed(bool owed) {
    const std::string mark = m_backupPath + kRestoreOwedSuffix;
    std::error_code ignored;
    if (!owed) {
        std::filesystem::remove(mark, ignored);
        return;
    }
    if (FILE* file = std::fopen(mark.c_str(), "wb")) std::fclose(file);
}

void CDlgBootLoader::RestoreSettings() {
    m_restoreRunning = 1;
    m_pEngine->SetWaitsR5(1);
    Sleep(7000);

    AddOutput("Start saving old settings.");
    ScrollOutputToEnd();
    m_pEngine->SetFastMode(1);
    DisableButtons();

    m_pEngine->SetDeviceId(kServiceDeviceId);
    CIniFile file(m_backupPath);
    m_savedModeLetter = file.GetString("M", "XU");
    m_pEngine->SetProtocol("A");
    m_pEngine->SetValue("XU", "M", "A", 0);

    const CKVComList& dictionary = m_pEngine->GetDictionary();
    for (const std::string& code : RestoreCommandOrder()) {
        const KVComCommand* command = dictionary.FindByName(code);
        if (!command) continue;
        for (int id = 1; id <= command->GetPropCount(); ++id) {
            const KVComProp* prop = command->GetProps().FindByID(id);
            if (!prop) continue;
            const std::string propertyId = prop->GetID();
            const std::string value = file.GetString(propertyId, code);
            const bool inBackup = file.HasKey(propertyId, code);
            // The serial number's device id heads every factory request from "WF" on.
            if (code == "WF" && propertyId == "0") m_pEngine->SetDeviceId(DeviceIdOfSerial(file.GetString("n", "XF")));
            if (!IsSentByFinalStep(code, propertyId)) m_pEngine->SetValue(code, propertyId, value, 2);
            if (IsKeptFromSending(code, propertyId, value, inBackup)) m_pEngine->SetValue(code, propertyId, value, 0);
        }
        if (code == "WU" && command->GetProps().FindByName("F") && (!m_backupWritten || file.GetString("F", "WU").empty()))
            m_pEngine->SetValue("WU", "F", "", 0);
        m_pEngine->SendSettings(kBootLoaderOwner, m_hWnd, kRestoreNotifyId, code);
    }
    m_modeSent = 0;
    SetTimer(kAnswerTimer, 60000);
}
