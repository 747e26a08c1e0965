#pragma once
// A file replaced whole and safely, for a program that root may run on a path through
// folders other users can change: the new bytes go to a temporary file beside it, which
// is synced and renamed over the old one, so the file is always either the old or the
// new one, never a mix.
#include <filesystem>
#include <string_view>

namespace accessgate {

// Puts `bytes` at `path`, making the folders that are missing (mode 700). The new file
// is private to its owner (600), unless root replaces a root-owned file that all may
// read, which stays so (644); when root replaces another user's file, that user keeps
// it. The temporary file's name begins with `temporary_prefix`. Throws FileError, whose
// text names what failed and why; nothing is left behind then.
void replace_file(const std::filesystem::path& path, std::string_view bytes,
                  std::string_view temporary_prefix);

}  // namespace accessgate
