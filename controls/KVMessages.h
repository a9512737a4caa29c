// Window messages between the engine, the serial port, the custom controls
// and the windows: one table for the whole program, so that no two messages
// share a number. It lives here, free of any other header, so that the
// controls and the engine (engine/KVMessages.h) both include it without
// depending on each other. The numbers count from the platform's WM_USER
// (0x0400).
#pragma once

enum : unsigned {
    WM_KV_RXCHAR = 0x0400 + 100,          // one received byte, port to owner window
    WM_KV_COMMAND_DONE = 0x0400 + 101,    // wParam: command id (or notify id), lParam 1
    WM_KV_COMMAND_FAILED = 0x0400 + 102,  // a request ran out of retries in fast mode
    WM_KV_CONNECTED = 0x0400 + 103,       // link up, to every owner registration
    WM_KV_DISCONNECTED = 0x0400 + 104,    // link lost, to every owner registration
    WM_KV_VALUE_ENTERED = 0x0400 + 105,   // a value committed in a custom control, to its parent
    WM_KV_PORT_OPENED = 0x0400 + 106,     // the port was opened
    WM_KV_CTS = 0x0400 + 107,             // a port event, to the owner of a port that reports them
    WM_KV_WRITE_LINES = 0x0400 + 108,     // the monitor view to itself: write the hand-over's lines
};
