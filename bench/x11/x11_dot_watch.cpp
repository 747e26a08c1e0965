// Watches one dot of an X11 screen and reports how often it changes: the blink of a
// cursor as the display server shows it. Reads the dot about every millisecond.
//
//   x11_dot_watch X Y SECONDS [first]      (DISPLAY names the server)
// prints: changes N, and the mean, least and greatest time between two changes in ms.
// With "first" it ends at the first change and prints its wall-clock instant
// ("first_change_at" and the seconds since the epoch), to be set beside a start's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double wall_clock_s() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double monotonic_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const bool until_first = argc == 5 && std::string(argv[4]) == "first";
    if (argc != 4 && !until_first) {
        std::fprintf(stderr, "usage: x11_dot_watch X Y SECONDS [first]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_dot_watch: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    std::vector<double> changes;
    unsigned long last = 0;
    bool first = true;
    const double end = monotonic_ms() + seconds * 1e3;
    while (monotonic_ms() < end) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            std::fprintf(stderr, "x11_dot_watch: cannot read the dot\n");
            return 1;
        }
        const unsigned long dot = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        const double now = monotonic_ms();
        if (!first && dot != last) {
            if (until_first) {
                std::printf("first_change_at %.6f\n", wall_clock_s());
                XCloseDisplay(display);
                return 0;
            }
            changes.push_back(now);
        }
        first = false;
        last = dot;
        const timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    XCloseDisplay(display);
    std::printf("changes %zu\n", changes.size());
    if (changes.size() >= 2) {
        std::vector<double> gaps;
        for (std::size_t i = 1; i < changes.size(); ++i) {
            gaps.push_back(changes[i] - changes[i - 1]);
        }
        std::printf("mean %.2f ms, least %.2f ms, greatest %.2f ms\n",
                    (changes.back() - changes.front()) / static_cast<double>(gaps.size()),
                    *std::min_element(gaps.begin(), gaps.end()),
                    *std::max_element(gaps.begin(), gaps.end()));
    }
    return 0;
}
