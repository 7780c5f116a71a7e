/*
 * Picks a per-user folder from the environment, creates it when missing and returns its path only
 * after checking what is really there. A folder that already exists passes through the same checks
 * as a new one. Each failed step ends in Refused, which leaves the path empty.
 */
#include "RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tradeshell {

namespace {

std::string BaseFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/tradeshell";
    const char* temp = std::getenv("TMPDIR");
    std::string base = temp && temp[0] == '/' ? temp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // The user id keeps users of a shared temporary folder apart: TMPDIR "/var/tmp/" and user 1000
    // give "/var/tmp/tradeshell-1000".
    return base + "/tradeshell-" + std::to_string(geteuid());
}

TRuntimeFolder Refused(const std::string& folder, const std::string& reason)
{
    return {std::string(), "运行目录[" + folder + "]" + reason + ",不能使用"};
}

} // namespace

TRuntimeFolder FindRuntimeFolder()
{
    const std::string folder = BaseFolder();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Refused(folder, std::string("无法创建:") + std::strerror(errno));
    struct stat info {};
    // stat would follow a symbolic link, and the S_ISLNK test below could never match.
    if (lstat(folder.c_str(), &info) != 0) return Refused(folder, std::string("无法读取:") + std::strerror(errno));
    if (S_ISLNK(info.st_mode)) return Refused(folder, "是符号链接");
    if (!S_ISDIR(info.st_mode)) return Refused(folder, "不是目录");
    if (info.st_uid != geteuid()) return Refused(folder, "不属于当前用户");
    if ((info.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        return Refused(folder, std::string("的权限是") + mode + "而不是0700");
    }
    return {folder + "/", std::string()};
}

} // namespace tradeshell
