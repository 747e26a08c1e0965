#pragma once
// A file that could not be read, written or made, with what went wrong in words (the
// system's own reason included) and its kind, so that a caller can say how to mend it.
#include <stdexcept>
#include <string>

namespace accessgate {

class FileError : public std::runtime_error {
  public:
    enum class Kind {
        folder_missing,  // the file's folder does not exist
        file_missing,    // the folder exists, the file does not
        symbolic_link,   // a symbolic link where a file was to be
        too_large,       // larger than the reader takes
        other,
    };

    FileError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

}  // namespace accessgate
