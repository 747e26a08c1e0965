#pragma once
// Runs a simulator script in the test process and splits what it printed.
#include <sstream>
#include <string>
#include <vector>

#include "program/sim_script_run.h"
#include "text_screen/cp437.h"

namespace accessgate::testing {

struct SimScreen {
    std::vector<std::string> rows;  // 25 rows of 80 code page 437 bytes
    std::string cursor;             // "ROW COLUMN" or "24 80 wrap"

    // The bytes from (row, column) on, `length` of them.
    std::string at(int row, int column, int length) const {
        return rows[row - 1].substr(column - 1, length);
    }
    bool row_blank(int row) const { return rows[row - 1] == std::string(80, ' '); }
};

struct SimRun {
    int runner_status = 0;
    std::string output;
    std::vector<SimScreen> screens;
    std::vector<std::string> lines;   // every line that is not part of a screen dump
    std::vector<std::string> errors;  // the lines of standard error

    // Lines that start with `word`.
    std::vector<std::string> lines_starting(const std::string& word) const {
        std::vector<std::string> found;
        for (const auto& line : lines) {
            if (line.rfind(word, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }
};

inline SimRun simulate(const std::string& script, const SimOptions& options = {}) {
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    SimRun run;
    run.runner_status = run_sim_script(in, out, err, options);
    run.output = out.str();
    std::istringstream error_lines(err.str());
    for (std::string line; std::getline(error_lines, line);) {
        run.errors.push_back(line);
    }
    std::istringstream lines(run.output);
    std::string line;
    SimScreen screen;
    while (std::getline(lines, line)) {
        if (line.size() >= 2 && line.front() == '|' && line.back() == '|') {
            const auto bytes = utf8_to_cp437(line.substr(1, line.size() - 2));
            screen.rows.push_back(bytes.value_or("<bad utf-8>"));
        } else if (line.rfind("cursor ", 0) == 0 && screen.rows.size() == 25) {
            screen.cursor = line.substr(7);
            run.screens.push_back(screen);
            screen = SimScreen{};
        } else {
            run.lines.push_back(line);
        }
    }
    return run;
}

}  // namespace accessgate::testing
