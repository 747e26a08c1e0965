#pragma once
// A window made by another client (the screen locker's) and drawn into through
// SDL_CreateWindowFrom: SDL hears of it only what its own connection selects, and it
// selects nothing on a window it did not make.
#include <SDL_video.h>

namespace accessgate {

// Selects, on SDL's own connection, the window's exposures (posted as
// SDL_WINDOWEVENT_EXPOSED: what was covered is painted again) and its size and place
// (SDL_WINDOWEVENT_SIZE_CHANGED: the picture laid out afresh when the screen changed).
// Does nothing for a window of another video driver.
void watch_foreign_window(SDL_Window* window);

}  // namespace accessgate
