/*
 * Marks a running copy by keeping one descriptor, m_fd, open with a shared flock; Acquire sets it
 * only once both steps succeed, and a negative value means nothing is held.
 */
#include "InstanceLock.h"

#include "text/Md5.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tradeshell {

std::string InstanceLockName(const std::string& programPath) { return Md5UpperHex(programPath); }

bool TInstanceLock::Acquire(const std::string& folder, const std::string& programPath, std::string& error)
{
    // A repeated call gives up the earlier lock first, so its descriptor is not leaked; if this
    // call then fails, nothing is held.
    Release();
    const std::string name = InstanceLockName(programPath);
    const std::string path = folder + name;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "无法打开锁文件[" + path + "]:" + std::strerror(errno);
        return false;
    }
    // Shared: every copy holds the same file at once; only an exclusive holder could make it wait.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        // The error text is built before close, which may change errno.
        error = "无法锁定锁文件[" + path + "]:" + std::strerror(errno);
        close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void TInstanceLock::Release()
{
    // Makes a second call harmless, such as the destructor's after an explicit release.
    if (m_fd < 0) return;
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}

} // namespace tradeshell
