/*
 * Matches file names without regard to case, so that a file is found under the name it has on
 * disk, and reports saves that failed. Folders are walked with error codes: one that cannot be
 * opened yields no match instead of an exception.
 */
#include "conf/files/file_rules.h"

#include <filesystem>
#include <system_error>

#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace fs = std::filesystem;

std::vector<ListedFile> ListFilesByExtension(const std::string& folder, const std::string& extension) {
    std::vector<ListedFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        // A name no longer than the extension has no stem to list, and the subtraction below would
        // wrap around if the name were shorter.
        if (fileName.size() <= extension.size()) continue;
        const size_t stem = fileName.size() - extension.size();
        std::error_code typeError;
        if (plat::EqualsNoCase(fileName.substr(stem), extension) && it->is_regular_file(typeError))
            files.push_back({fileName.substr(0, stem), fileName});
    }
    return files;
}

std::string PathInFolder(const std::string& folder, const std::string& fileName) { return folder + "/" + fileName; }

// An exact match wins over one that differs in case. With only "Roof.kvc" in the folder,
// "ROOF.KVC" gives "Roof.kvc"; the folder part itself is not matched loosely.
std::string OnDiskPath(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    const fs::path chosen(path);
    const std::string wanted = chosen.filename().string();
    for (fs::directory_iterator it(chosen.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        std::error_code typeError;
        if (plat::EqualsNoCase(fileName, wanted) && it->is_regular_file(typeError))
            return (chosen.parent_path() / fileName).string();
    }
    return path;
}

void ReportFailedSave(const std::string& path) {
    std::string text = "Failed to save file " + plat::ShownPath(path) + ".";
    // A file that is no INI text, or too large to read, is refused, not
    // damaged: the box says why.
    const plat::IniFault fault = plat::GetLastIniWriteFault();
    if (fault.kind == plat::IniFault::NotIniText || fault.kind == plat::IniFault::TooLarge) {
        std::string reason = plat::IniFaultText(fault);
        // The reason stands as a sentence of its own in the box, so its first letter is raised.
        reason[0] = plat::ToUpper(reason.substr(0, 1))[0];
        text += "\n" + reason + ". The file is left as it was.";
    }
    plat::AfxMessageBox(text);
}
