// The lock file that marks a running copy of the program: named by the MD5 digest of the program
// file's path, in the per-user runtime folder, held open with a shared flock for the life of the
// process, so that the kernel releases it when the process dies however it ends. Whether another
// copy holds it is not examined: several copies may run at the same time.
#pragma once

#include <string>

namespace tradeshell {

// The MD5 digest of programPath as 32 uppercase hexadecimal digits.
std::string InstanceLockName(const std::string& programPath);

class TInstanceLock {
public:
    TInstanceLock() = default;
    ~TInstanceLock() { Release(); }
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Opens (creating it when missing, mode 0600, close-on-exec, never through a symbolic link)
    // folder + InstanceLockName(programPath) and takes a shared lock on it. folder ends with "/".
    // False with the reason in error when the file cannot be opened or locked.
    bool Acquire(const std::string& folder, const std::string& programPath, std::string& error);
    // Drops the lock and closes the file; the file stays, other copies may hold it. Any thread.
    void Release();

    const std::string& Path() const { return m_path; }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace tradeshell
