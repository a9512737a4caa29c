// Where the tree and the built programs are, for the simulator's default
// dictionary, the tests and the benchmarks. The paths are filled in by CMake
// in one generated file (build_paths.cpp in the build folder), so that no
// compile command names the checkout or the build folder: another clone of
// the tree compiles that one file again, and takes every other from the
// compiler cache.
#pragma once

#include <string>

namespace build_paths {

std::string SourceDir();          // the tree's root
std::string BinaryDir();          // the build folder's root
std::string ShippedDictionary();  // res/kvheron.xml of the tree
std::string KvrsimProgram();      // the built simulator
std::string StandInLoader();      // the built stand-in firmware loader
std::string KVRConfProgram();
std::string KVRMonitorProgram();

}  // namespace build_paths
