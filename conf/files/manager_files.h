// What the profile and factory managers do alike with the files of their
// folder: list them by extension, and name them as they are on disk.
#pragma once

#include <string>
#include <vector>

// The names of the regular files in folder whose names end in ext without
// regard to case (".kvf" also finds "A.KVF"), as they are on disk, sorted.
// A missing or unreadable folder gives none.
std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& ext);
// A file name less its last four characters (the extension of the lists).
std::string ListNameOf(const std::string& fileName);
