// KVRConf, the configuration program.
#include "conf/KVHeronApp.h"

namespace {

CKVHeronApp theApp;

}  // namespace

int main(int argc, char** argv) { return plat::AfxWinMain(argc, argv); }
