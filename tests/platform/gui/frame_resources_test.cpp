#include "frame_support.h"
