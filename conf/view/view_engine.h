// The main view's reading of the protocol engine: the ViewEngineValues that
// the view's rules (conf/view_*.h) decide on, filled from a KVComFile. The
// snapshot's flags are taken at the call; its getters read the engine's
// model when a rule calls them, so the view fills one just before each rule.
#pragma once

#include "conf/view/view_values.h"

class KVComFile;

ViewEngineValues ReadViewEngine(KVComFile& engine);
