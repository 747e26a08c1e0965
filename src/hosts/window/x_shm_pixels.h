#pragma once
// The window's pixels in memory shared with the X server, sent through a connection of
// the host's own. SDL's surface update waits for the server's reply after every picture:
// a round trip, and so a wake-up, each frame. Here the server's word that it has read a
// picture (its completion event, on this connection, which SDL's wait does not watch)
// is looked at only before the memory is drawn in again, when it has long come. A
// scroll moves the window's lines on the server.
#include <SDL_video.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "text_screen/vga_palette.h"
#include "window/picture_layout.h"

struct _XDisplay;
struct _XImage;
struct _XGC;

namespace accessgate {

class XShmPixels {
  public:
    // nullptr where the window is no X window, the display is not this machine's, has
    // no shared memory, or its pixels are not 32 bits of true or direct colour; SDL's own
    // surface update serves there.
    static std::unique_ptr<XShmPixels> open(SDL_Window* window);
    ~XShmPixels();
    XShmPixels(const XShmPixels&) = delete;
    XShmPixels& operator=(const XShmPixels&) = delete;

    // The memory, as large as the window was when last made ready; black when new.
    std::uint8_t* pixels() { return pixels_; }
    int pitch() const { return pitch_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t pixel_of(Rgb colour) const;

    // Makes the memory ready to draw in at the window's size `width` x `height`: waits
    // until the server has read the last picture sent (nearly always it has), and
    // makes new memory, black, when the size changed. False when the memory cannot be
    // made; nothing is sent then.
    bool ready(int width, int height);
    // Sends these rectangles of the memory to the window, without waiting.
    void send(const std::vector<SDL_Rect>& rects);
    // Moves lines of the window's own pixels on the server, `width` pixels from `x`
    // across: a scroll costs neither drawing nor sending. Sent with the next send().
    void copy_lines(const std::vector<LineMove>& moves, int x, int width);
    // Whether a copy since the last call met lines the server did not have (another
    // window over them): the window is to be drawn whole again.
    bool copies_lost();

  private:
    struct CloseDisplay {
        void operator()(_XDisplay* display) const;
    };
    using Connection = std::unique_ptr<_XDisplay, CloseDisplay>;

    struct Segment;  // the shared memory as Xlib knows it

    XShmPixels(Connection display, unsigned long window);
    bool make_memory(int width, int height);
    void free_memory();
    // Takes what the server sent on this connection; with `all_read`, after a round
    // trip that makes sure every picture sent has been read.
    void read_events(bool all_read);

    Connection display_;
    unsigned long window_;
    void* visual_ = nullptr;  // the window's Visual
    int depth_ = 0;
    _XGC* gc_ = nullptr;
    int completion_event_ = 0;
    std::uint32_t masks_[3] = {};  // red, green, blue
    std::uint32_t opaque_ = 0;     // the bits of the depth that are none of the three
    _XImage* image_ = nullptr;
    std::unique_ptr<Segment> segment_;
    std::uint8_t* pixels_ = nullptr;
    int pitch_ = 0;
    int width_ = 0;
    int height_ = 0;
    int unread_ = 0;  // pictures sent whose completion has not come yet
    bool copies_lost_ = false;
};

}  // namespace accessgate
