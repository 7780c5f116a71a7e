/*
 * Serves one client socket with two threads: the reading thread cuts the incoming bytes into
 * frames and turns each frame into work, while the sender's thread writes the results. A frame
 * goes to the demo exchange if one is set, else to the soak object, else to the scenario's rules,
 * whose actions become scheduled answers or producers. A latch per connection lets whichever side
 * ends first wake the other, and the server's stop latch is polled beside it. When reading ends,
 * the sender is finished or stopped and its thread joined; only then is the socket closed, in the
 * manner the sender recorded.
 */
#include "SimConnection.h"

#include "DemoExchange.h"
#include "SimSocket.h"
#include "SoakChaos.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tradeshell::sim {
namespace {

// How long a connection closed by the scenario keeps reading what the client still sends, so that
// unread input does not turn the orderly close into a reset.
constexpr int kDrainMilliseconds = 2000;

} // namespace

// Members are initialised in declaration order, so m_thread, declared last, enters Serve when the
// latch, the sender and the atomics exist. The context is held by reference and must outlive the
// connection.
TSimConnection::TSimConnection(int fd, TFraming framing, std::string name, const TSimContext& context)
    : m_fd(fd), m_latch(MakeLatch()), m_framing(framing), m_name(std::move(name)), m_context(context),
      m_sender(fd, m_latch, context.StopLatch, context.Verbose, m_name), m_thread([this] { Serve(); })
{
}

TSimConnection::~TSimConnection()
{
    // Serve disposes of m_fd on its way out, so the latch is the only descriptor left to release
    // here.
    if (m_thread.joinable()) m_thread.join();
    ::close(m_latch); // only now: End may signal it until the connection is gone
}

// Only raises the latch and returns; the reading thread sees it in poll or in WaitOutStall and
// does the teardown, so the connection may live on for a moment.
void TSimConnection::End() { SignalLatch(m_latch); }

void TSimConnection::Trace(const char* what, const std::string& text) const
{
    if (m_context.Verbose) std::fprintf(stderr, "%s %s %s\n", m_name.c_str(), what, text.c_str());
}

void TSimConnection::Serve()
{
    Trace("connected", "from " + PeerName(m_fd));
    // The sender has to run before the connect rules do: they may queue more than the pending
    // limit, and Schedule then waits for this thread to make room.
    m_senderThread = std::thread([this] { m_sender.Run(); });
    if (m_context.Demo) m_demoPeer = m_context.Demo->Attach(m_framing, m_sender, m_latch);
    else if (m_context.Soak) m_soakPeer = m_context.Soak->Attach(m_framing, m_sender, m_latch, m_stalledUntil);
    else RunRules(TTrigger::Connect, nullptr);

    std::string input;
    std::vector<char> buffer(64 * 1024);
    bool peerClosed = false;
    for (;;) {
        if (!WaitOutStall()) break;
        pollfd waits[3] = {{m_fd, POLLIN, 0}, {m_latch, POLLIN, 0}, {m_context.StopLatch, POLLIN, 0}};
        if (poll(waits, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The latches are checked before the socket, so an end that has been signalled wins over
        // input that became ready at the same time.
        if (waits[1].revents || waits[2].revents) break;
        ssize_t n = recv(m_fd, buffer.data(), buffer.size(), 0);
        if (n > 0) {
            input.append(buffer.data(), size_t(n));
            HandleFrames(input);
        } else if (n == 0) {
            // The client has closed its sending side but may still be reading, which is why the
            // sender is finished further down rather than stopped.
            peerClosed = true;
            break;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            break;
        }
    }
    if (m_context.Demo) m_context.Demo->Detach(m_demoPeer); // nothing more is pushed
    if (m_context.Soak) m_context.Soak->Detach(m_soakPeer);
    if (peerClosed) {
        m_sender.Finish(); // answers already scheduled still go out
    } else {
        // Both steps are needed: Run looks at the stop flag only between writes, while the latch
        // is also handed to WriteAll for the time a write is in progress.
        SignalLatch(m_latch);
        m_sender.Stop();
    }
    // After the join the close request is final and the sender no longer uses m_fd, so the
    // descriptor can be closed.
    m_senderThread.join();

    const TCloseManner close = m_sender.CloseRequested();
    if (close == TCloseManner::Reset) {
        CloseWithReset(m_fd);
    } else {
        if (close == TCloseManner::Close && !peerClosed) DrainAfterClose();
        ::close(m_fd);
    }
    Trace("closed", close == TCloseManner::Reset ? "with a reset" : peerClosed ? "by the client" : "");
    // Set last, so that whoever sees Finished can destroy the object without a long wait in the
    // join.
    m_finished = true;
}

// The stall end is an atomic that can change meanwhile, so it is read again at least every 100 ms.
// The client's socket is not polled here: its data and its close go unnoticed until the stall is
// over.
bool TSimConnection::WaitOutStall()
{
    for (;;) {
        const auto now = TSimClock::now().time_since_epoch().count();
        const auto until = m_stalledUntil.load();
        if (until <= now) return true;
        // Rounded up, because 0.4 ms left would otherwise become a timeout of 0 and the loop would
        // spin.
        const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(TSimClock::duration(until - now)).count());
        pollfd waits[2] = {{m_latch, POLLIN, 0}, {m_context.StopLatch, POLLIN, 0}};
        if (poll(waits, 2, std::min(ms, 100)) > 0) return false;
    }
}

void TSimConnection::DrainAfterClose()
{
    char discard[16 * 1024];
    for (int waited = 0; waited < kDrainMilliseconds; waited += 100) {
        // m_latch is left out on purpose: the sender has signalled it in EndOutput, so polling it
        // would return at once and end the drain.
        pollfd waits[2] = {{m_fd, POLLIN, 0}, {m_context.StopLatch, POLLIN, 0}};
        int ready = poll(waits, 2, 100);
        if (ready < 0 && errno != EINTR) return;
        if (waits[1].revents) return;
        if (ready <= 0) continue;
        const ssize_t n = recv(m_fd, discard, sizeof discard, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
    }
}

// On entry and on return, input starts at a frame boundary. With market framing, 29 bytes holding
// two frames of 8 + 4 bytes are used up to 24; the 5 bytes left are less than a header and wait
// for the next read.
void TSimConnection::HandleFrames(std::string& input)
{
    const size_t headerSize = WireHeaderSize(m_framing);
    size_t at = 0;
    while (input.size() - at >= headerSize) {
        const auto* header = reinterpret_cast<const uint8_t*>(input.data() + at);
        const size_t bodySize = WireBodySize(m_framing, header);
        if (input.size() - at < headerSize + bodySize) break;
        TSimPacket request = DecodeWireHeader(m_framing, header);
        request.Body.assign(input, at + headerSize, bodySize);
        at += headerSize + bodySize;
        Trace("recv", DescribePacket(m_framing, request, bodySize));
        if (m_context.Demo) m_context.Demo->Receive(m_demoPeer, request);
        else if (m_context.Soak) m_context.Soak->Receive(m_soakPeer, request);
        else RunRules(TTrigger::Packet, &request);
    }
    input.erase(0, at);
}

// Runs each matching rule in list order, not just the first. The request is null for the connect
// trigger, so it may be dereferenced only after the trigger is known to be Packet.
void TSimConnection::RunRules(TTrigger trigger, const TSimPacket* request)
{
    bool matched = false;
    for (const TSimRule& rule : m_context.Scenario->Rules()) {
        if (rule.Trigger != trigger || !rule.AppliesTo(m_framing)) continue;
        if (trigger == TTrigger::Packet && rule.ProtocolID != request->ProtocolID()) continue;
        matched = true;
        Perform(rule.Action, request);
    }
    // A rule that matches but sends nothing still counts as a match and so suppresses the echo.
    if (trigger == TTrigger::Packet && !matched && m_context.Scenario->EchoesUnmatched(m_framing)) {
        TSimAction echo;
        echo.Answer = TAnswerKind::Echo;
        Perform(echo, request);
    }
}

std::vector<TSimPacket> TSimConnection::BuildAnswer(const TSimAction& action, const TSimPacket* request) const
{
    if (action.Answer == TAnswerKind::Echo) return {*request};
    if (action.Answer != TAnswerKind::Reply) return {};
    const TReplyTemplate& reply = action.Reply;
    TSimPacket first(reply.ProtocolID.value_or(request ? request->ProtocolID() : 0));
    first.SetReturnCode(reply.ReturnCode);
    first.Header[kHdrSignState] = reply.SignState;
    first.Header[kHdrCompress] = uint8_t(reply.Compress);
    first.Header[kHdrCustomMode] = uint8_t(reply.CustomMode);
    first.SetMarketWord(reply.MarketWord);
    // Copies without a length check and relies on the template's limit of 16 bytes; a longer text
    // would run over the fields behind it.
    std::copy(reply.TraderID.begin(), reply.TraderID.end(), first.Header.begin() + kHdrTraderID);
    first.MarketEscape = reply.MarketEscape;

    std::vector<TSimPacket> parts(reply.Parts, first);
    // The first parts take the remainder: 10 bytes over 4 parts give 3, 3, 2 and 2. Parts must be
    // at least 1, and parts beyond the body's length come out empty.
    const size_t base = reply.Body.size() / reply.Parts;
    const size_t extra = reply.Body.size() % reply.Parts;
    size_t at = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t size = base + (i < extra ? 1 : 0);
        parts[i].Body.assign(reply.Body, at, size);
        at += size;
        parts[i].SetMoreFollows(reply.MoreFollows ? reply.MoreFollows : i + 1 < parts.size() ? 'Y' : 'N');
    }
    return parts;
}

void TSimConnection::Perform(const TSimAction& action, const TSimPacket* request)
{
    // The delay becomes a due time instead of a sleep, so the reading thread goes on handling
    // later packets while this answer waits.
    const auto due = TSimClock::now() + std::chrono::milliseconds(action.DelayMs);
    TOutgoing answer;
    answer.Due = due;
    answer.Close = action.Close;
    size_t lastBodyStart = 0, lastBodySize = 0;
    for (const TSimPacket& packet : BuildAnswer(action, request)) {
        AppendFrame(m_framing, packet, answer.Bytes);
        // Uses the same limit as AppendFrame, so that lastBodyStart is the exact offset of the
        // last body within the joined frames.
        lastBodySize = std::min<size_t>(packet.Body.size(), kPacketMaxBody);
        lastBodyStart = answer.Bytes.size() - lastBodySize;
        if (m_context.Verbose) answer.Trace.push_back(DescribePacket(m_framing, packet, lastBodySize));
    }
    size_t cut = answer.Bytes.size();
    if (action.CloseAfterBytes >= 0) cut = std::min(cut, size_t(action.CloseAfterBytes));
    // Takes precedence over CloseAfterBytes. One market frame with a 10-byte body has its body at
    // offset 8, so the cut falls at 13.
    if (action.CloseMidBody) cut = lastBodyStart + lastBodySize / 2;
    if (cut < answer.Bytes.size()) {
        answer.Bytes.resize(cut);
        if (m_context.Verbose) answer.Trace.push_back("(answer cut after " + std::to_string(cut) + " bytes)");
    }
    // An entry without bytes is still queued if it carries a close, which is how a rule closes
    // without answering. Schedule may block here, and then nothing more is read from this client.
    if (!answer.Bytes.empty() || answer.Close != TCloseManner::None) m_sender.Schedule(std::move(answer));

    if (action.Stream) m_sender.Add(TProducer::Stream(m_framing, *action.Stream, due));
    if (!action.Hostile) return;
    const THostileSettings& hostile = *action.Hostile;
    const uint16_t id = hostile.ProtocolID.value_or(request ? request->ProtocolID() : 0);
    switch (hostile.Mode) {
    case THostileMode::RandomBytes:
        m_sender.Add(TProducer::RandomBytes(hostile.Bytes, hostile.Seed, due));
        break;
    case THostileMode::EndlessParts:
        m_sender.Add(TProducer::EndlessParts(m_framing, id, hostile.BodySize, hostile.Rate, due));
        break;
    case THostileMode::ShortBody: {
        TOutgoing shortBody;
        shortBody.Due = due;
        TSimPacket packet(id);
        // The header announces Length while only BodySize bytes follow, so the client is left
        // waiting for the rest until the close, or with Stall for as long as the connection stays
        // open.
        shortBody.Bytes = WireHeader(m_framing, packet, uint16_t(hostile.Length)) + PatternBytes(hostile.BodySize);
        shortBody.Close = hostile.Stall ? TCloseManner::None : TCloseManner::Close;
        if (m_context.Verbose)
            shortBody.Trace.push_back(DescribePacket(m_framing, packet, hostile.Length) + " (only " +
                                      std::to_string(hostile.BodySize) + " body bytes follow)");
        m_sender.Schedule(std::move(shortBody));
        break;
    }
    }
}

} // namespace tradeshell::sim
