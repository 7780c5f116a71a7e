#include "InstanceLock.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tradeshell {

std::string InstanceLockName(const std::string& programPath)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(programPath.data(), programPath.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned int i = 0; i < length; ++i) {
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 0x0F];
    }
    return name;
}

bool TInstanceLock::Acquire(const std::string& folder, const std::string& programPath, std::string& error)
{
    Release();
    const std::string name = InstanceLockName(programPath);
    if (name.empty()) {
        error = "无法计算锁文件名";
        return false;
    }
    const std::string path = folder + name;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "无法打开锁文件[" + path + "]:" + std::strerror(errno);
        return false;
    }
    // Shared: every copy holds the same file at once; only an exclusive holder could make it wait.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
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
    if (m_fd < 0) return;
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}

} // namespace tradeshell
