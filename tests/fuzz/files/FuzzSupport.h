// What the file harnesses share: a private folder for the files a reader opens, the split of one
// input into several files, and a check that stops the run where a harness's own assertion fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell::fuzz {

// Aborts with the failed condition, so that libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// One folder per process, removed when the process ends normally.
class TFuzzFolder {
public:
    static TFuzzFolder& Get()
    {
        static TFuzzFolder folder;
        return folder;
    }

    // The folder with a trailing "/", as the shell writes program folders.
    const std::string& Dir() const { return m_dir; }

    // Writes the bytes to the relative path (parent folders created) and returns the full path.
    std::string Write(std::string_view relative, std::string_view bytes) const
    {
        const std::filesystem::path path = std::filesystem::path(m_dir) / std::string(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
        return path.string();
    }

private:
    TFuzzFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tradeshell-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_dir = pattern + "/";
    }
    ~TFuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string m_dir;
};

// The line that separates the files of one input (the dictionaries offer it to the fuzzer).
inline constexpr std::string_view kPartSeparator = "\n=====\n";

// The input cut at each separator into at most count parts; the last part keeps any further
// separators, missing parts are empty.
inline std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, size_t count)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const size_t at = rest.find(kPartSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kPartSeparator.size());
    }
    parts.push_back(rest);
    parts.resize(count);
    return parts;
}

} // namespace tradeshell::fuzz
