// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include "text/Encoding.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tradeshell::test {

class TTempDir {
public:
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tradeshell-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The folder with a trailing "/", as the shell writes program folders.
    std::string Dir() const { return m_path.string() + "/"; }
    std::string PathOf(std::string_view relative) const { return Dir() + std::string(relative); }

    // Writes bytes as they are, creating parent folders.
    void WriteBytes(std::string_view relative, std::string_view bytes) const
    {
        std::filesystem::path p = m_path / std::string(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + p.string());
    }
    // Writes UTF-8 text as a GBK (GB18030) file, the way existing installations keep their files.
    void WriteGbk(std::string_view relative, std::string_view utf8) const
    {
        WriteBytes(relative, Utf8ToGb18030(utf8));
    }
    std::string ReadBytes(std::string_view relative) const
    {
        std::string bytes;
        ReadFileBytes(PathOf(relative), bytes);
        return bytes;
    }
    bool Exists(std::string_view relative) const { return std::filesystem::exists(m_path / std::string(relative)); }

private:
    std::filesystem::path m_path;
};

} // namespace tradeshell::test
