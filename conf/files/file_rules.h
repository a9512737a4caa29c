// The files that the profile (*.kvc) and factory (*.kvf) managers list, open,
// save and delete. Files copied from Windows often carry their extension in
// capitals; they are listed like the others and always opened, saved and
// deleted under the name they have on disk.
#pragma once

#include <string>
#include <vector>

// A file of a folder as a manager lists it.
struct ListedFile {
    std::string name;      // the list's text: the file name less its extension
    std::string fileName;  // the name on disk, with its extension as it is written there
};

// The regular files of `folder` whose names end in `extension` in any case
// (".kvc" lists "Roof.kvc" and "Mast.KVC" alike), in the folder's order; none
// when the folder cannot be read.
std::vector<ListedFile> ListFilesByExtension(const std::string& folder, const std::string& extension);

// folder + "/" + fileName.
std::string PathInFolder(const std::string& folder, const std::string& fileName);

// The file that a chosen path names on disk: the path itself when it exists,
// else a file of the same folder whose name differs from it only in case,
// else the path unchanged (a new file).
std::string OnDiskPath(const std::string& path);

// Reports a save that did not reach the disk (a read-only file, a folder that
// takes no new file): "Failed to save file <path>." in a box; for a file
// that is no INI text or larger than the reader reads, which the save
// refused, a second line says why.
void ReportFailedSave(const std::string& path);
