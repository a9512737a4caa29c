// Resource and control ids of KVRMonitor (res/monitor/).
#pragma once

// Dialogs, menus, pictures.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_KVRMONITOR_FORM = 101;
constexpr unsigned IDD_CONNECTION_SETUP = 153;
constexpr unsigned IDR_MAINFRAME = 128;  // menu, accelerators, icon, document string
constexpr unsigned IDR_LIST_POPUP = 199;
constexpr unsigned IDB_STATUS_PANE = 164;
constexpr unsigned IDJ_MONITOR_PICTURE = 166;  // JPG

// Commands.
constexpr unsigned ID_CONNECTION_SETUP = 32771;
constexpr unsigned ID_COPY_CLIPBOARD = 57638;

// Status bar indicators.
constexpr unsigned ID_INDICATOR_PORT = 59143;
constexpr unsigned ID_INDICATOR_BITMAP = 59145;

// The form view (101).
constexpr int IDC_LINE_LIST = 1000;
constexpr int IDC_STOP_START = 1006;

// The connection dialog (153).
constexpr int IDC_PORT_COMBO = 1497;
constexpr int IDC_BAUD_COMBO = 1664;
constexpr int IDC_DATABITS_COMBO = 1665;
constexpr int IDC_PARITY_COMBO = 1666;
constexpr int IDC_STOPBITS_COMBO = 1667;
constexpr int IDC_LOGFILE_CHECK = 1007;
constexpr int IDC_SHOWCRLF_CHECK = 1008;

// The About box (100).
constexpr int IDC_ABOUT_PRODUCT = 1589;
constexpr int IDC_ABOUT_VERSION = 1590;
constexpr int IDC_ABOUT_NOTICE = 1591;

// The help file, relative to the current folder.
inline constexpr const char* kMonitorHelpFile = ".\\KVRMonitor.chm";
