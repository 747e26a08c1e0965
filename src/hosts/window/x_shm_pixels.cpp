#include "window/x_shm_pixels.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

namespace accessgate {

namespace {

// Shared memory serves only a server on this machine: a display named ":N" or
// "unix:N".
bool display_is_local(Display* display) {
    const std::string_view name = DisplayString(display);
    return name.starts_with(':') || name.starts_with("unix:");
}

int pixel_bits_of_depth(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) {
            bits = formats[i].bits_per_pixel;
        }
    }
    XFree(formats);
    return bits;
}

// The bits a pixel of `depth` (24 or 32) holds.
std::uint32_t depth_bits(int depth) {
    return depth == 32 ? 0xFFFF'FFFFu : (1u << depth) - 1;
}

// While the server is asked whether it can read the memory, its refusal is an answer,
// not the end of the program (which the default handler would make it).
int ignore_error(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

// Whether the server draws what the attached memory holds: a dot of it put into a
// small pixmap painted another colour first, and read back.
bool server_reads(Display* display, Window window, GC gc, XImage* image, int depth) {
    auto* first = reinterpret_cast<std::uint32_t*>(image->data);
    const std::uint32_t mark = 0x00A5'5A3C;
    *first = mark;
    const Pixmap probe = XCreatePixmap(display, window, 1, 1, static_cast<unsigned>(depth));
    XSetForeground(display, gc, ~mark & depth_bits(depth));
    XFillRectangle(display, probe, gc, 0, 0, 1, 1);
    XShmPutImage(display, probe, gc, image, 0, 0, 0, 0, 1, 1, False);
    XImage* read = XGetImage(display, probe, 0, 0, 1, 1, AllPlanes, ZPixmap);
    const bool same = read != nullptr && XGetPixel(read, 0, 0) == mark;
    if (read != nullptr) {
        XDestroyImage(read);
    }
    XFreePixmap(display, probe);
    *first = 0;
    return same;
}

std::uint32_t channel(std::uint8_t value, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const std::uint32_t most = mask >> shift;
    return ((value * most + 127) / 255) << shift;
}

}  // namespace

struct XShmPixels::Segment {
    XShmSegmentInfo info{};
};

void XShmPixels::CloseDisplay::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

XShmPixels::XShmPixels(Connection display, unsigned long window)
    : display_(std::move(display)), window_(window) {}

std::unique_ptr<XShmPixels> XShmPixels::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !display_is_local(info.info.x11.display)) {
        return nullptr;
    }
    Connection display(XOpenDisplay(DisplayString(info.info.x11.display)));
    if (!display || !XShmQueryExtension(display.get())) {
        return nullptr;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display.get(), info.info.x11.window, &attributes) == 0) {
        return nullptr;
    }
    Visual* visual = attributes.visual;
    // A direct-colour visual's pixels are read through the window's colour map, which
    // SDL makes a straight ramp for its windows: the same pixels as SDL's own drawing.
    const bool direct = visual->c_class == TrueColor || visual->c_class == DirectColor;
    if (!direct || (attributes.depth != 24 && attributes.depth != 32) ||
        pixel_bits_of_depth(display.get(), attributes.depth) != 32) {
        return nullptr;
    }
    std::unique_ptr<XShmPixels> pixels(new XShmPixels(std::move(display), info.info.x11.window));
    Display* d = pixels->display_.get();
    pixels->visual_ = visual;
    pixels->depth_ = attributes.depth;
    pixels->masks_[0] = static_cast<std::uint32_t>(visual->red_mask);
    pixels->masks_[1] = static_cast<std::uint32_t>(visual->green_mask);
    pixels->masks_[2] = static_cast<std::uint32_t>(visual->blue_mask);
    pixels->opaque_ =
        depth_bits(attributes.depth) & ~(pixels->masks_[0] | pixels->masks_[1] | pixels->masks_[2]);
    pixels->completion_event_ = XShmGetEventBase(d) + ShmCompletion;
    // A copy tells what it could not copy (GraphicsExpose), or that it copied all.
    XGCValues values{};
    values.graphics_exposures = True;
    pixels->gc_ = XCreateGC(d, pixels->window_, GCGraphicsExposures, &values);
    if (!pixels->make_memory(std::max(attributes.width, 1), std::max(attributes.height, 1))) {
        return nullptr;
    }
    return pixels;
}

XShmPixels::~XShmPixels() {
    read_events(true);
    free_memory();
    if (gc_ != nullptr) {
        XFreeGC(display_.get(), gc_);
    }
}

std::uint32_t XShmPixels::pixel_of(Rgb colour) const {
    return channel(colour.r, masks_[0]) | channel(colour.g, masks_[1]) |
           channel(colour.b, masks_[2]) | opaque_;
}

bool XShmPixels::make_memory(int width, int height) {
    Display* display = display_.get();
    auto segment = std::make_unique<Segment>();
    XImage* image = XShmCreateImage(display, static_cast<Visual*>(visual_),
                                    static_cast<unsigned>(depth_), ZPixmap, nullptr, &segment->info,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr || image->bits_per_pixel != 32) {
        if (image != nullptr) {
            XDestroyImage(image);
        }
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
    segment->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* address = segment->info.shmid < 0 ? nullptr : shmat(segment->info.shmid, nullptr, 0);
    if (address == nullptr || address == reinterpret_cast<void*>(-1)) {
        if (segment->info.shmid >= 0) {
            shmctl(segment->info.shmid, IPC_RMID, nullptr);
        }
        XDestroyImage(image);
        return false;
    }
    segment->info.shmaddr = static_cast<char*>(address);
    segment->info.readOnly = False;
    image->data = segment->info.shmaddr;
    XSync(display, False);
    const auto before = XSetErrorHandler(ignore_error);
    const bool attached = XShmAttach(display, &segment->info) != 0 &&
                          server_reads(display, window_, gc_, image, depth_);
    if (!attached) {
        XShmDetach(display, &segment->info);
    }
    XSync(display, False);
    XSetErrorHandler(before);
    // Freed once both sides have let go of it.
    shmctl(segment->info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    image_ = image;
    segment_ = std::move(segment);
    pixels_ = reinterpret_cast<std::uint8_t*>(image->data);
    pitch_ = image->bytes_per_line;
    width_ = width;
    height_ = height;
    auto* first = reinterpret_cast<std::uint32_t*>(pixels_);
    std::fill(first, first + bytes / 4, pixel_of(Rgb{0, 0, 0}));
    return true;
}

void XShmPixels::free_memory() {
    if (image_ == nullptr) {
        return;
    }
    XShmDetach(display_.get(), &segment_->info);
    XSync(display_.get(), False);
    shmdt(segment_->info.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    segment_.reset();
    pixels_ = nullptr;
    width_ = 0;
    height_ = 0;
}

void XShmPixels::read_events(bool all_read) {
    Display* display = display_.get();
    if (all_read) {
        XSync(display, False);
    }
    // This connection selects no events: what comes is the completion of each picture
    // sent (by the time the next frame is drawn, already there to read) and what each
    // copy met.
    XEvent event;
    while (XPending(display) > 0) {
        XNextEvent(display, &event);
        if (event.type == completion_event_ && unread_ > 0) {
            --unread_;
        } else if (event.type == GraphicsExpose) {
            copies_lost_ = true;
        }
    }
    if (all_read) {
        unread_ = 0;  // also a picture the server refused, which never completes
    }
}

bool XShmPixels::ready(int width, int height) {
    read_events(false);
    if (unread_ > 0) {
        read_events(true);
    }
    if (width == width_ && height == height_) {
        return true;
    }
    free_memory();
    return make_memory(width, height);
}

void XShmPixels::copy_lines(const std::vector<LineMove>& moves, int x, int width) {
    for (const LineMove& move : moves) {
        XCopyArea(display_.get(), window_, window_, gc_, x, move.from, static_cast<unsigned>(width),
                  static_cast<unsigned>(move.count), x, move.to);
    }
}

bool XShmPixels::copies_lost() {
    read_events(false);
    return std::exchange(copies_lost_, false);
}

void XShmPixels::send(const std::vector<SDL_Rect>& rects) {
    Display* display = display_.get();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const SDL_Rect& r = rects[i];
        // Only the last asks for the completion: the server reads them in order.
        XShmPutImage(display, window_, gc_, image_, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                     static_cast<unsigned>(r.h), i + 1 == rects.size() ? True : False);
    }
    if (!rects.empty()) {
        ++unread_;
    }
    XFlush(display);
}

}  // namespace accessgate
