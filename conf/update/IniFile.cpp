#include "conf/update/IniFile.h"

#include "platform/ini.h"

namespace {

// Keeps the entries that fit whole, as the platform's buffer cuts them.
void FillCut(std::vector<std::string>& list, const std::vector<std::string>& entries) {
    list.clear();
    size_t used = 0;
    for (const std::string& entry : entries) {
        if (entry.empty()) continue;
        if (used + entry.size() + 1 > CIniFile::kListBufferSize - 1) break;
        used += entry.size() + 1;
        list.push_back(entry);
    }
}

}  // namespace

std::vector<std::string>* CIniFile::GetSection(const std::string& section) {
    FillCut(m_keyLines, plat::GetPrivateProfileSection(section, m_fileName));
    return &m_keyLines;
}

std::vector<std::string>* CIniFile::GetSectionNames() {
    FillCut(m_sectionNames, plat::GetPrivateProfileSectionNames(m_fileName));
    return &m_sectionNames;
}

std::string CIniFile::GetString(const std::string& key, const std::string& section) {
    std::string value = plat::GetPrivateProfileString(section, key, "", m_fileName);
    if (value.size() > kValueBufferSize - 1) value.resize(kValueBufferSize - 1);
    return value;
}

bool CIniFile::HasKey(const std::string& key, const std::string& section) {
    // No value holds a line feed: the default comes back only for a missing key.
    return plat::GetPrivateProfileString(section, key, "\n", m_fileName) != "\n";
}

bool CIniFile::WriteString(const std::string& value, const std::string& key, const std::string& section) {
    return plat::WritePrivateProfileString(section, key, value, m_fileName);
}
