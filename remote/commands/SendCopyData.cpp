/*
 * Performs one command exchange as a loop around poll: first the whole message is sent, then the
 * fixed-size answer is collected. The sender's own endpoint is polled alongside, so incoming
 * commands are served during the wait. One deadline, fixed before connecting, bounds each poll,
 * and the connection closes on every return through its owner.
 */
#include "SendCopyData.h"

#include "CommandFrame.h"
#include "LocalSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace tradeshell {

namespace {

using TClock = std::chrono::steady_clock;

TCopyDataResult Failure(TCopyDataStatus status, std::string error) { return {status, 0, std::move(error)}; }

} // namespace

TCopyDataResult SendCopyData(intptr_t target, std::string_view text, TCommandEndpoint& sender, int deadlineMs)
{
    // The error stays empty, so Failed() is false for a zero target.
    if (target == 0) return {TCopyDataStatus::NoTarget, 0, {}};
    if (!sender.IsOpen()) return Failure(TCopyDataStatus::NotOpen, "命令通道未打开,不能发送命令");
    // The NUL counts towards the limit: 65535 text bytes pass, 65536 do not.
    if (text.size() + 1 > kMaxCommandLength)
        return Failure(TCopyDataStatus::TooLong, "命令长度" + std::to_string(text.size() + 1) + "超过上限" +
                                                     std::to_string(kMaxCommandLength) + "字节,未发送");
    std::string error;
    const std::string path = sender.PeerPath(target, error);
    if (path.empty()) return Failure(TCopyDataStatus::NoEndpoint, error);
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(deadlineMs);

    TFd socket = NewLocalSocket();
    const int connected = socket.Valid() ? ConnectLocal(socket.Get(), path) : errno;
    if (connected == ENOENT)
        return Failure(TCopyDataStatus::NoEndpoint, "窗口" + std::to_string(target) + "没有命令通道[" + path + "]");
    if (connected == ECONNREFUSED || connected == EAGAIN)
        return Failure(TCopyDataStatus::Refused, "命令通道[" + path + "]拒绝连接:" + std::strerror(connected));
    if (connected != 0)
        return Failure(TCopyDataStatus::Broken, "无法连接命令通道[" + path + "]:" + std::strerror(connected));

    const std::string message = EncodeCommandMessage(text, sender.Handle());
    size_t sent = 0;
    char answer[kCommandAnswerSize];
    size_t received = 0;
    for (;;) {
        // Rounding up turns a remaining 0.3 ms into 1; truncation would give 0 and report a
        // timeout early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0)
            return Failure(TCopyDataStatus::TimedOut,
                           "命令通道[" + path + "]在" + std::to_string(deadlineMs) + "毫秒内没有应答");
        // The answer is not polled for until the last message byte is sent.
        const bool sending = sent < message.size();
        pollfd fds[2] = {{socket.Get(), short(sending ? POLLOUT : POLLIN), 0},
                         {sender.Descriptor(), POLLIN, 0}}; // -1 (closed meanwhile) is skipped
        // After EINTR both revents are still 0, so the pass falls through to continue and the time
        // left is computed afresh.
        if (::poll(fds, 2, int(left)) < 0 && errno != EINTR)
            return Failure(TCopyDataStatus::Broken, std::string("等待命令应答失败:") + std::strerror(errno));
        if (fds[1].revents & POLLIN) sender.ServeReady();
        // Only the sender's endpoint was ready, or nothing was. Any event counts here, including
        // POLLERR and POLLHUP, since the send or recv below then reports the cause.
        if (fds[0].revents == 0) continue;

        const ssize_t n = sending ? SendSome(socket.Get(), message.data() + sent, message.size() - sent)
                                  : ::recv(socket.Get(), answer + received, sizeof answer - received, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        // A recv of 0 means the peer closed the connection. It leaves no errno, so the reason is
        // added only for negative results.
        if (n <= 0)
            return Failure(TCopyDataStatus::Broken, "命令通道[" + path + "]在应答前关闭了连接" +
                                                        (n < 0 ? std::string(":") + std::strerror(errno) : ""));
        (sending ? sent : received) += size_t(n);
        // The answer may arrive in pieces; it is decoded only once all 8 bytes are there.
        if (received == sizeof answer) return {TCopyDataStatus::Answered, DecodeCommandAnswer(answer), {}};
    }
}

} // namespace tradeshell
