#pragma once
// Helpers of the settings tests: private temporary folders and settings texts with a
// cheap password hash.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "password/hash_limits.h"
#include "password/hash_password.h"

namespace accessgate::settings_testing {

// A fresh folder of mode 700, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = ::testing::TempDir() + "settings-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `content` to `name` in the folder and gives it `mode` exactly.
    std::filesystem::path write(const std::string& name, std::string_view content,
                                mode_t mode = 0600) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        ::chmod(file.c_str(), mode);
        return file;
    }

  private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A yescrypt hash of "letmein" at the cheapest cost, made once.
inline const std::string& cheap_letmein_hash() {
    static const std::string hash = hash_password("letmein", kCheapestYescryptCost);
    return hash;
}

// A settings text with `hash`, exit key `exit_key` (a TOML string literal) and `extra`
// lines at the end.
inline std::string settings_text(std::string_view hash, std::string_view exit_key = "\"q\"",
                                 std::string_view extra = "") {
    return "password = \"" + std::string(hash) + "\"\nexit_key = " + std::string(exit_key) + "\n" +
           std::string(extra);
}

inline std::string mode_of(const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03o", st.st_mode & 07777);
    return digits;
}

}  // namespace accessgate::settings_testing
