#pragma once
// The monitors as the X server knows them: RandR's monitors (RandR 1.5) or Xinerama's
// screens, whichever knows more of them; empty when it has neither.
#include <X11/Xlib.h>

#include <vector>

#include "screen_lock_rules/output_areas.h"

namespace accessgate {

std::vector<OutputArea> query_outputs(Display* display, Window root);

// RandR's news of the screen's size and its monitors, selected on the root. Returns
// RandR's first event number, or -1 without RandR.
int watch_outputs(Display* display, Window root);

// Whether `event` is such news (from watch_outputs' `event_base`); Xlib's idea of the
// screen's size is brought up to date by it.
bool outputs_changed(const XEvent& event, int event_base);

}  // namespace accessgate
