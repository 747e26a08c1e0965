// ncurses_replay: draws a frame sequence into an 80 x 25 ncurses screen for
// TERM=xterm-256color and lets ncurses' own optimiser send each frame (wnoutrefresh
// and doupdate), into a file that counts the bytes. The PC colours become colour
// pairs of the same xterm palette entries our presenter uses; glyphs go in as wide
// characters in a UTF-8 locale.
//
//   ncurses_replay FRAMES_FILE [--no-idlok] [--csv FILE] [--dump FILE]
//   ncurses_replay --micro [--no-idlok]
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "replay_frames.h"
#include "terminal/terminal_colours.h"
#include "text_screen/cp437.h"

// curses.h defines macros with common names: include it after everything else.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

using accessgate::bench::ReplayFrame;

constexpr const char* kTerm = "xterm-256color";
constexpr int kBlankForeground = 7;  // blanks show only their background

// Pair 0 is curses' own default pair and can't be set freely, so numbering starts at 1. With
// foregrounds 0 to 15 and backgrounds 0 to 7 the pairs run from 1 to 128: grey 7 on background 1
// is 1 + 7 + 16 = 24.
short pair_of(int foreground, int background) {
    return static_cast<short>(1 + foreground + 16 * background);
}

// One ncurses screen on a byte-counting output file.
class CursesReplayer {
  public:
    // Sets ncurses up completely and then takes the file's size as the starting point, so that the
    // first send() counts its own frame alone. An empty dump_path means a temporary file that
    // vanishes when closed.
    CursesReplayer(bool idlok_on, const std::string& dump_path) {
        // Must come before newterm, which takes the screen's size from these variables; the output
        // is a plain file with no window size to ask for.
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        if (dump_path.empty()) {
            out_ = std::tmpfile();
        } else {
            out_ = std::fopen(dump_path.c_str(), "w+b");
        }
        in_ = std::fopen("/dev/null", "r");
        if (out_ == nullptr || in_ == nullptr) {
            throw std::runtime_error("cannot open the output file");
        }
        screen_ = newterm(kTerm, out_, in_);
        if (screen_ == nullptr) {
            throw std::runtime_error("newterm failed for xterm-256color");
        }
        if (LINES != accessgate::kScreenRows || COLS != accessgate::kScreenColumns) {
            throw std::runtime_error("ncurses did not take the 80 x 25 size");
        }
        start_color();
        // Every pair that put_cell can ask for is defined here once, through the same pair_of
        // numbering.
        for (int background = 0; background < 8; ++background) {
            for (int foreground = 0; foreground < 16; ++foreground) {
                init_pair(pair_of(foreground, background),
                          static_cast<short>(accessgate::xterm256_index(foreground)),
                          static_cast<short>(accessgate::xterm256_index(background)));
            }
        }
        noecho();
        // Lets ncurses use the terminal's insert-line and delete-line sequences, or keeps it from
        // them, so that the two can be compared.
        idlok(stdscr, idlok_on ? TRUE : FALSE);
        scrollok(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        // The flag must agree with what curs_set was last told, because send() calls it only on a
        // change.
        curs_set(0);
        cursor_visible_ = false;
        flush_count();  // set-up strings are not part of any frame
        base_ = size();
    }

    ~CursesReplayer() {
        // endwin still writes to the output file, so both streams stay open until the screen is
        // gone.
        endwin();
        delscreen(screen_);
        // A dump ends with the last frame, so that it shows that frame when replayed.
        std::fflush(out_);
        // base_ is the file's size after the last frame, so this cuts off what endwin wrote.
        // Without the flush before it, buffered bytes could land in the file after the cut.
        if (ftruncate(fileno(out_), static_cast<off_t>(base_)) != 0) {
            std::perror("ncurses_replay: ftruncate");
        }
        std::fclose(out_);
        std::fclose(in_);
    }
    CursesReplayer(const CursesReplayer&) = delete;
    CursesReplayer& operator=(const CursesReplayer&) = delete;

    // The bytes ncurses sent for this frame.
    std::size_t send(const ReplayFrame& frame) {
        // All cells are handed over for every frame; ncurses compares them with what it last sent,
        // so unchanged ones need no output.
        for (int row = 1; row <= accessgate::kScreenRows; ++row) {
            for (int column = 1; column <= accessgate::kScreenColumns; ++column) {
                put_cell(row, column, frame.cell(row, column));
            }
        }
        if (frame.cursor_visible != cursor_visible_) {
            curs_set(frame.cursor_visible ? 1 : 0);
            cursor_visible_ = frame.cursor_visible;
        }
        // Comes after the cells, since adding them moves the window's cursor. Frames count rows
        // and columns from 1, curses from 0.
        wmove(stdscr, frame.cursor_row - 1, frame.cursor_column - 1);
        wnoutrefresh(stdscr);
        doupdate();
        // size() sees only what has left the stdio buffer, so the flush must come before it.
        flush_count();
        const std::size_t now = size();
        // If the file held 1200 bytes after the last frame and holds 1350 now, this frame cost
        // 150.
        const std::size_t bytes = now - base_;
        base_ = now;
        return bytes;
    }

  private:
    void put_cell(int row, int column, const accessgate::Cell& cell) {
        const int code = cell.code;
        // Codes 0 and 32 are both drawn as a space.
        const bool blank = code == 0 || code == ' ';
        const int background = cell.attribute.background();
        // A blank's foreground can't be seen, so it is fixed, and blink is dropped below. Spaces
        // with foreground 4 and 12 on background 1 both get pair 24, and ncurses finds nothing to
        // send between them.
        const int foreground = blank ? kBlankForeground : cell.attribute.foreground();
        wchar_t glyph[2] = {static_cast<wchar_t>(accessgate::cp437_to_unicode(
                                static_cast<std::uint8_t>(blank ? ' ' : code))),
                            L'\0'};
        cchar_t wide;
        const attr_t attributes = cell.attribute.blink() && !blank ? A_BLINK : A_NORMAL;
        setcchar(&wide, glyph, attributes, pair_of(foreground, background), nullptr);
        if (row == accessgate::kScreenRows && column == accessgate::kScreenColumns) {
            // The corner: adding would try to move the cursor past the screen.
            mvwins_wch(stdscr, row - 1, column - 1, &wide);
        } else {
            mvwadd_wch(stdscr, row - 1, column - 1, &wide);
        }
    }

    void flush_count() { std::fflush(out_); }
    // The file's size as the system knows it, right only just after flush_count().
    std::size_t size() const {
        struct stat info {};
        fstat(fileno(out_), &info);
        return static_cast<std::size_t>(info.st_size);
    }

    std::FILE* out_ = nullptr;
    std::FILE* in_ = nullptr;
    SCREEN* screen_ = nullptr;
    bool cursor_visible_ = false;
    // The file's size at the end of the last counted frame, or of the set-up before the first.
    std::size_t base_ = 0;
};

int run_micro(bool idlok_on) {
    for (const auto& micro : accessgate::bench::micro_cases()) {
        // A new screen for each case, so no case profits from what an earlier one left.
        CursesReplayer replayer(idlok_on, "");
        std::size_t bytes = 0;
        for (const ReplayFrame& frame : micro.frames) {
            // Overwritten on purpose: the earlier frames only prepare the screen, and the last
            // one's bytes are reported.
            bytes = replayer.send(frame);
        }
        std::cout << "micro " << micro.name << ' ' << bytes << ' ' << micro.measured_cells << '\n';
    }
    return 0;
}

int run_file(const std::string& path, bool idlok_on, const std::string& csv_path,
             const std::string& dump_path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "ncurses_replay: cannot read " << path << '\n';
        return 1;
    }
    const auto frames = accessgate::bench::read_frame_file(in);
    std::ofstream csv;
    if (!csv_path.empty()) {
        csv.open(csv_path);
        csv << "frame,at_periods,changed_cells,bytes\n";
    }
    accessgate::bench::ReplayResult result;
    {
        // The replayer ends with this block, so the dump is cut and closed before the report is
        // printed.
        CursesReplayer replayer(idlok_on, dump_path);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const std::size_t bytes = replayer.send(frames[i]);
            result.bytes.push_back(bytes);
            if (csv.is_open()) {
                // The first frame has no predecessor and counts as a change of the whole screen.
                const int changed =
                    i == 0 ? accessgate::bench::kCells
                           : accessgate::bench::changed_cells(frames[i - 1], frames[i]);
                csv << i << ',' << frames[i].at_periods << ',' << changed << ',' << bytes << '\n';
            }
        }
    }
    accessgate::bench::print_sequence_report(std::cout, idlok_on ? "ncurses" : "ncurses_noidl",
                                             frames, result);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    std::string csv;
    std::string dump;
    bool micro = false;
    bool idlok_on = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--micro") {
            micro = true;
        } else if (arg == "--no-idlok") {
            idlok_on = false;
        } else if (arg == "--csv" && i + 1 < argc) {
            csv = argv[++i];
        } else if (arg == "--dump" && i + 1 < argc) {
            dump = argv[++i];
        } else {
            file = arg;
        }
    }
    // Needed before newterm: ncurses encodes wide characters by the locale in force.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        std::cerr << "ncurses_replay: the C.UTF-8 locale is missing\n";
        return 1;
    }
    try {
        // With --micro the built-in cases run and a file, --csv or --dump has no effect.
        if (micro) {
            return run_micro(idlok_on);
        }
        if (file.empty()) {
            std::cerr << "usage: ncurses_replay FRAMES_FILE [--no-idlok] [--csv FILE] "
                         "[--dump FILE] | --micro [--no-idlok]\n";
            return 2;
        }
        return run_file(file, idlok_on, csv, dump);
    } catch (const std::exception& error) {
        std::cerr << "ncurses_replay: " << error.what() << '\n';
        return 1;
    }
}
