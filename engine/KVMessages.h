// Window messages between the engine, the serial port, the custom controls
// and the windows. One table for the whole program so that no two messages
// share a number.
#pragma once

#include "platform/types.h"

enum : plat::UINT {
    WM_KV_RXCHAR = plat::WM_USER + 100,          // one received byte, port to owner window
    WM_KV_COMMAND_DONE = plat::WM_USER + 101,    // wParam: command id (or notify id), lParam 1
    WM_KV_COMMAND_FAILED = plat::WM_USER + 102,  // a request ran out of retries in fast mode
    WM_KV_CONNECTED = plat::WM_USER + 103,       // link up, to every owner registration
    WM_KV_DISCONNECTED = plat::WM_USER + 104,    // link lost, to every owner registration
    WM_KV_VALUE_ENTERED = plat::WM_USER + 105,   // a value committed in a custom edit control
    WM_KV_PORT_OPENED = plat::WM_USER + 106,     // the port was opened
};
