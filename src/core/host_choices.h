#pragma once
// The choices the settings file offers the hosts, defined once for the settings that
// read them and the hosts that take them.

namespace accessgate {

// Where the speaker's tones go. `speaker` is the PC speaker of the Linux virtual console
// the gate runs on; `automatic` takes that where it is allowed and a speaker driver is
// there, else the audio device when one opens, else the terminal's bell (a window has
// no bell: there `bell` is as quiet as `off`).
enum class ToneOutput { automatic, speaker, audio, bell, off };

// How colours reach a terminal: found out from the terminal (automatic), or forced to
// direct RGB, the 256-colour palette, or the terminal's own 16 or 8 colours.
enum class ColourChoice { automatic, direct, indexed256, ansi16, ansi8 };

// The window's picture: the VGA's dots square, or in the 4:3 shape of a CRT.
enum class Aspect { square, crt_4_3 };

// How the picture fills the window or the screen: whole multiples of it, dot for dot, or
// the largest size that fits; `automatic` fits it to a whole screen and keeps a window's
// picture (and the screen locker's) in whole multiples.
enum class Scale { automatic, whole, fit };

}  // namespace accessgate
