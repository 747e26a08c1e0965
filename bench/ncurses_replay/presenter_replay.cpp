// presenter_replay: sends a frame sequence through the terminal presenter, as the
// terminal host would for TERM=xterm-256color, and counts the bytes of each frame.
//
//   presenter_replay FRAMES_FILE [--csv FILE] [--dump FILE]
//   presenter_replay FRAMES_FILE --text   (the last frame's glyphs, to check a dump)
//   presenter_replay FRAMES_FILE --painted-text   (the same, full blocks as the blanks
//                                                  in their colour that ours paints)
//   presenter_replay --micro
#include <fstream>
#include <iostream>
#include <string>

#include "replay_frames.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_presenter.h"

namespace {

using accessgate::Cell;
using accessgate::TextScreen;
using accessgate::bench::ReplayFrame;

constexpr const char* kTerm = "xterm-256color";

// Brings `screen` to the frame's cells and cursor with the screen's own operations,
// touching only what differs, so the screen's version moves only when the frame did.
void load_frame(TextScreen& screen, const ReplayFrame& frame) {
    for (int row = 1; row <= accessgate::kScreenRows; ++row) {
        for (int column = 1; column <= accessgate::kScreenColumns; ++column) {
            const Cell& wanted = frame.cell(row, column);
            if (screen.cell(row, column) == wanted) {
                continue;
            }
            screen.place_cursor(row, column);
            screen.set_attribute(wanted.attribute);
            screen.put_text(accessgate::Text(std::string(1, static_cast<char>(wanted.code))));
        }
    }
    if (screen.cursor_row() != frame.cursor_row || screen.cursor_column() != frame.cursor_column ||
        screen.wrap_pending()) {
        screen.place_cursor(frame.cursor_row, frame.cursor_column);
    }
    if (screen.cursor_visible() != frame.cursor_visible) {
        screen.set_cursor_visible(frame.cursor_visible);
    }
}

class Replayer {
  public:
    Replayer()
        : caps_(accessgate::load_terminal_caps(kTerm)),
          presenter_(caps_, accessgate::choose_colour_mode(caps_.colors, ""),
                     accessgate::TerminalSize{}) {}

    // The bytes of one frame. Every frame of the file reached the host, so every one
    // goes to the presenter, also when its cells equal the last frame's.
    std::string send(const ReplayFrame& frame) {
        load_frame(screen_, frame);
        return presenter_.frame(screen_);
    }

  private:
    accessgate::TerminalCaps caps_;
    accessgate::TerminalPresenter presenter_;
    TextScreen screen_;
};

int run_micro() {
    for (const auto& micro : accessgate::bench::micro_cases()) {
        Replayer replayer;
        std::size_t bytes = 0;
        for (const ReplayFrame& frame : micro.frames) {
            bytes = replayer.send(frame).size();
        }
        std::cout << "micro " << micro.name << ' ' << bytes << ' ' << micro.measured_cells << '\n';
    }
    return 0;
}

int run_file(const std::string& path, const std::string& csv_path, const std::string& dump_path,
             bool text, bool painted) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "presenter_replay: cannot read " << path << '\n';
        return 1;
    }
    const auto frames = accessgate::bench::read_frame_file(in);
    if (text) {
        if (!frames.empty()) {
            std::cout << accessgate::bench::frame_text(frames.back(), painted);
        }
        return 0;
    }
    std::ofstream csv;
    if (!csv_path.empty()) {
        csv.open(csv_path);
        csv << "frame,at_periods,changed_cells,bytes\n";
    }
    std::ofstream dump;
    if (!dump_path.empty()) {
        dump.open(dump_path, std::ios::binary);
    }
    Replayer replayer;
    accessgate::bench::ReplayResult result;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string bytes = replayer.send(frames[i]);
        result.bytes.push_back(bytes.size());
        if (csv.is_open()) {
            const int changed = i == 0 ? accessgate::bench::kCells
                                       : accessgate::bench::changed_cells(frames[i - 1], frames[i]);
            csv << i << ',' << frames[i].at_periods << ',' << changed << ',' << bytes.size()
                << '\n';
        }
        if (dump.is_open()) {
            dump << bytes;
        }
    }
    accessgate::bench::print_sequence_report(std::cout, "ours", frames, result);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    std::string csv;
    std::string dump;
    bool micro = false;
    bool text = false;
    bool painted = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--micro") {
            micro = true;
        } else if (arg == "--text") {
            text = true;
        } else if (arg == "--painted-text") {
            text = true;
            painted = true;
        } else if (arg == "--csv" && i + 1 < argc) {
            csv = argv[++i];
        } else if (arg == "--dump" && i + 1 < argc) {
            dump = argv[++i];
        } else {
            file = arg;
        }
    }
    try {
        if (micro) {
            return run_micro();
        }
        if (file.empty()) {
            std::cerr
                << "usage: presenter_replay FRAMES_FILE [--csv FILE] [--dump FILE] | --micro\n";
            return 2;
        }
        return run_file(file, csv, dump, text, painted);
    } catch (const std::exception& error) {
        std::cerr << "presenter_replay: " << error.what() << '\n';
        return 1;
    }
}
