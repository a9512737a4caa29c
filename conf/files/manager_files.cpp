/*
 * Lists a folder's files by extension in sorted order and shortens their names for display.
 */
#include "conf/files/manager_files.h"

#include <algorithm>
#include <filesystem>

#include "platform/text.h"

std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& ext) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The shared error code does not end the loop when a type cannot be read, since increment
        // sets it anew before the next test.
        if (name.size() > ext.size() && plat::EqualsNoCase(name.substr(name.size() - ext.size()), ext) &&
            it->is_regular_file(ec))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ListNameOf(const std::string& fileName) {
    return fileName.size() >= 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
}
