// KVRMonitor, the online monitor: lists, logs and copies every line that
// the transmitter sends on its serial line.
#include "monitor/KVRMonitorApp.h"

namespace {
CKVRMonitorApp theApp;
}

int main(int argc, char** argv) {
    plat::UseQtEventDispatcher();  // the monitor has no file dialogs
    return plat::AfxWinMain(argc, argv);
}
