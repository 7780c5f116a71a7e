/*
 * Carries a short secret through a pipe from one process to the next and into the data store.
 * MakeHandOffPipe fills the pipe and returns its reading end, which the caller must close.
 * TakeHandedOffSecret finds that descriptor through the environment variable and drains it, and
 * RestoreTraderPassword stores the result. The writing end must be closed everywhere, because the
 * reader takes end of file as the end of the secret.
 */
#include "SecretHandOff.h"

#include "DataProvider.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tradeshell {

namespace {

bool WriteWhole(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

// Reads at most limit + 1 bytes, so that an oversized secret is told apart from one that fits.
std::optional<std::string> ReadBounded(int fd, size_t limit)
{
    std::string text;
    char buffer[256];
    // With a limit of 1024, a text of exactly 1024 bytes needs one more read, which must return 0
    // for the text to be accepted.
    while (text.size() <= limit) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return text;
        text.append(buffer, size_t(n));
    }
    return std::nullopt;
}

} // namespace

int MakeHandOffPipe(std::string_view secret, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return -1;
    };
    if (secret.size() > kMaxHandOffSize) return fail("the secret is longer than the hand-off allows");
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return fail(std::string("cannot make the hand-off pipe: ") + std::strerror(errno));
    const bool written = WriteWhole(ends[1], secret);
    // close can change errno, so the reason of the failed write is kept first.
    const int writeErrno = errno;
    close(ends[1]);
    if (!written) {
        close(ends[0]);
        return fail(std::string("cannot fill the hand-off pipe: ") + std::strerror(writeErrno));
    }
    return ends[0];
}

std::optional<std::string> TakeHandedOffSecret()
{
    const char* variable = getenv(kHandOffVariable);
    if (!variable) return std::nullopt;
    const std::string number = variable;
    // The text was copied first, since unsetenv can invalidate what getenv returned. A second call
    // finds no variable and gives none.
    unsetenv(kHandOffVariable);

    int fd = -1;
    auto [end, failure] = std::from_chars(number.data(), number.data() + number.size(), fd);
    // The whole text must be a number above 2: "3x" is refused, and so are the standard streams.
    if (failure != std::errc() || end != number.data() + number.size() || fd <= STDERR_FILENO) return std::nullopt;
    // A descriptor the variable names but that is no pipe is none of ours: leave it alone.
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return std::nullopt;
    std::optional<std::string> secret = ReadBounded(fd, kMaxHandOffSize);
    close(fd);
    return secret;
}

bool RestoreTraderPassword(TDataProvider& store) { return RestoreTraderPassword(store, TakeHandedOffSecret()); }

bool RestoreTraderPassword(TDataProvider& store, std::optional<std::string> password)
{
    // An empty password still counts as handed over and is stored.
    if (!password) return false;
    store.SetString("Trade.PWD", *password);
    return true;
}

} // namespace tradeshell
