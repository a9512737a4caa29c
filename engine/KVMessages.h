// The program's window messages (WM_KV_*): one table, kept with the custom
// controls so that both the engine and the controls can include it.
#pragma once

#include "controls/KVMessages.h"
