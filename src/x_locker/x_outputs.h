#pragma once
// The monitors as the X server knows them: RandR's monitors (RandR 1.5) or Xinerama's
// screens, whichever knows more of them; empty when it has neither.
#include <X11/Xlib.h>

#include <vector>

#include "screen_lock/output_areas.h"

namespace accessgate {

std::vector<OutputArea> query_outputs(Display* display, Window root);

}  // namespace accessgate
