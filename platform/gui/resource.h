// The programs' resources: the files of res/<program>/<TYPE>/<id>.<ext>,
// embedded into the program at build time (kvr_add_resources in
// res/CMakeLists.txt) and looked up by type and id.
#pragma once

#include <string>
#include <vector>

namespace plat {

// The program whose resources the lookups without a program name use
// ("conf", "monitor", "test" ...). Without a call, the one program embedded
// in the executable (or, with several, the first in name order).
void SetResourceProgram(const std::string& program);
std::string GetResourceProgram();
std::vector<std::string> EmbeddedResourcePrograms();

// The bytes of resource (type, id), e.g. ("JPG", 259) or ("DIALOG", 147);
// false when there is none. The type is matched as its folder name, in any case.
bool LoadResourceBytes(const std::string& type, int id, std::string& bytes);
bool LoadResourceBytes(const std::string& program, const std::string& type, int id, std::string& bytes);
bool ResourceExists(const std::string& type, int id);
// The ids of the program's resources of a type, in increasing order.
std::vector<int> ResourceIds(const std::string& type);
// The files that lie in the program's folder itself, beside the type
// folders, whose names end in `suffix` (".rc.txt": the frame layer's text
// resources), in name order, as their bytes.
std::vector<std::string> LoadProgramFiles(const std::string& program, const std::string& suffix);
// The resource's path in Qt's resource system (":/res/conf/JPG/259.jpg"), empty when none.
std::string ResourcePath(const std::string& type, int id);

}  // namespace plat
