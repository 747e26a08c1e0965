#pragma once
// The console unit's end: what its gates held across themselves (console_lock.h) given
// back once no gate of the unit will start again. Switching is unlocked
// (VT_UNLOCKSWITCH), SysRq gets the value recorded before the first gate, the kernel's
// messages reach the console again, and the record goes.
#include <string>
#include <vector>

#include "linux_console/held_record.h"

namespace accessgate {

struct ReleaseOutcome {
    bool released = false;              // the record was this console's, and is given back
    std::vector<std::string> failures;  // one line each; the record stays when there are any
};

// Gives back what the gates of console `number`'s unit hold, through `control`, a
// descriptor of any virtual console. Nothing when there is no record or it names
// another console (whose gate holds the consoles now). Each step is tried even when an
// earlier one failed.
ReleaseOutcome release_held_consoles(int control, int number,
                                     const HeldRecordFile& file = HeldRecordFile());

}  // namespace accessgate
