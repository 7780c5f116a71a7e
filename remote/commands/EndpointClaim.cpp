/*
 * Claims a socket path by trying to bind it first and examining the existing file only when the
 * address is in use. A probe connection then tells a live listener from a leftover socket, and a
 * leftover is unlinked before the second attempt. The device and inode recorded on success tie the
 * later release to the file this claim created.
 */
#include "EndpointClaim.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tradeshell {

namespace {

bool SameFile(const struct stat& info, const TFileIdentity& identity)
{
    // Inode numbers are unique only within one device, so both must match.
    return info.st_dev == identity.device && info.st_ino == identity.inode;
}

std::string Named(const std::string& path, const std::string& what) { return "命令通道[" + path + "]" + what; }

} // namespace

TFd ClaimEndpointName(const std::string& path, TFileIdentity& identity, std::string& error)
{
    sockaddr_un address;
    if (!MakeLocalAddress(path, address)) {
        error = Named(path, "的路径太长");
        return {};
    }

    // Twice at most: once more after a dead socket was removed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TFd socket = NewLocalSocket();
        if (!socket.Valid()) {
            error = Named(path, std::string("无法创建:") + std::strerror(errno));
            return {};
        }
        if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            struct stat info {};
            // lstat reads the entry itself rather than the target of a link, so the identity
            // describes what bind put there.
            if (::listen(socket.Get(), SOMAXCONN) != 0 || ::lstat(path.c_str(), &info) != 0) {
                error = Named(path, std::string("无法监听:") + std::strerror(errno));
                ::unlink(path.c_str());
                return {};
            }
            identity = {info.st_dev, info.st_ino};
            return socket;
        }
        if (errno != EADDRINUSE) {
            error = Named(path, std::string("无法创建:") + std::strerror(errno));
            return {};
        }

        struct stat existing {};
        // This uses up an attempt too; the next pass tries bind again.
        if (::lstat(path.c_str(), &existing) != 0) continue; // gone in the meantime
        if (!S_ISSOCK(existing.st_mode)) {
            error = Named(path, "已存在,但不是套接字,未作改动");
            return {};
        }
        if (existing.st_uid != ::geteuid()) {
            error = Named(path, "属于其他用户,未作改动");
            return {};
        }
        TFd probe = NewLocalSocket();
        const int result = probe.Valid() ? ConnectLocal(probe.Get(), path) : errno;
        // EAGAIN means a full queue, so someone is listening, but without a connection there is no
        // peer to name.
        if (result == 0 || result == EAGAIN) {
            const auto owner = result == 0 ? PeerCredentials(probe.Get()) : std::nullopt;
            error = Named(path, owner ? "正由进程" + std::to_string(owner->pid) + "使用" : "正被使用");
            return {};
        }
        if (result != ECONNREFUSED) {
            error = Named(path, std::string("无法检查:") + std::strerror(result));
            return {};
        }
        // Nobody listens: the process that made it died. Remove it only if it is still that file.
        struct stat again {};
        // Another process may have replaced the socket since the first lstat. A different inode
        // then leaves the newcomer in place, and the next bind fails on it.
        if (::lstat(path.c_str(), &again) == 0 && S_ISSOCK(again.st_mode) &&
            SameFile(again, {existing.st_dev, existing.st_ino}))
            ::unlink(path.c_str());
    }
    // Reached when both passes found the name in use and neither ended in a definite refusal, for
    // instance when other processes keep taking and dropping it.
    error = Named(path, "无法取得");
    return {};
}

void ReleaseEndpointName(const std::string& path, const TFileIdentity& identity)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && SameFile(info, identity))
        ::unlink(path.c_str());
}

} // namespace tradeshell
