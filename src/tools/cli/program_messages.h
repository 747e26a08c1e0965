#pragma once
// How the programs speak on their standard streams, as every GNU tool does: each error
// line starts with the program's name, a refused command line ends with one line that
// points to --help, and what went to standard output is checked to have arrived there.
#include <cstdio>
#include <iosfwd>
#include <ostream>
#include <string_view>

namespace accessgate {

// "PROGRAM: MESSAGE", then "Try 'PROGRAM --help' for more information.", each a line.
void report_usage_error(std::ostream& err, std::string_view program, std::string_view message);

// Flushes `out` and the C library's stdout; when anything written to them failed to
// reach them, says "PROGRAM: write error: REASON" on `err` and returns false.
bool output_written(std::ostream& out, std::string_view program, std::ostream& err,
                    std::FILE* c_stream = stdout);

}  // namespace accessgate
