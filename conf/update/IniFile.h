// CIniFile: the reader and writer of the program's INI files (profile,
// factory and backup files) over the platform's INI functions
// (platform/ini.h). It keeps nothing of the file between calls except its two
// result lists, which stay valid until the same operation runs again.
#pragma once

#include <string>
#include <vector>

class CIniFile {
public:
    // The fixed buffers of the INI calls: a section or the section names in
    // 2000 bytes (each entry with its terminating zero, and one more zero at
    // the end), one value in 255 bytes (254 characters).
    static constexpr size_t kListBufferSize = 2000;
    static constexpr size_t kValueBufferSize = 255;

    explicit CIniFile(std::string fileName) : m_fileName(std::move(fileName)) {}

    // The key lines ("key=value") of the section in file order; entries that
    // do not fit whole into the buffer are left out.
    std::vector<std::string>* GetSection(const std::string& section);
    // The names of all sections in file order, cut like GetSection.
    std::vector<std::string>* GetSectionNames();
    // The key's value, at most 254 characters; "" when file, section or key is missing.
    std::string GetString(const std::string& key, const std::string& section);
    // Whether the section holds the key (with any value, also an empty one).
    bool HasKey(const std::string& key, const std::string& section);
    // Writes key=value into the section; false (file unchanged) when it fails.
    bool WriteString(const std::string& value, const std::string& key, const std::string& section);

    const std::string& GetFileName() const { return m_fileName; }

private:
    std::string m_fileName;
    std::vector<std::string> m_keyLines;
    std::vector<std::string> m_sectionNames;
};
