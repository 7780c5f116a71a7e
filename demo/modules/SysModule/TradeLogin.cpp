/*
 * Runs the login and the clock request on the trade link and answers the link's provider calls.
 * Attach has to find the link first; without it Login and RequestClock fail at once. Login packs
 * the credentials, connects if needed, stores the packed body in m_loginBody and sends it through
 * Ask. BuildLoginPacket hands out that same body, which is how a later reconnection logs in again
 * without the password being typed. The mutex guards this one shared field.
 */
#include "TradeLogin.h"

#include "DemoPackets.h"
#include "DemoText.h"

#include <QCryptographicHash>

#include <utility>


namespace demosys {

using namespace tradeshell;
namespace proto = tradeshell::demo;

namespace {

// Owns one reference on a packet of the link's pool.
class TPacketRef {
public:
    // Takes over the caller's reference without adding one; null is accepted and must be checked
    // through Get().
    explicit TPacketRef(ISocketPacket* packet) : m_packet(packet) {}
    ~TPacketRef()
    {
        if (m_packet) m_packet->Release();
    }
    // A copy would release the same reference twice.
    TPacketRef(const TPacketRef&) = delete;
    TPacketRef& operator=(const TPacketRef&) = delete;
    ISocketPacket* operator->() const { return m_packet; }
    ISocketPacket* Get() const { return m_packet; }

private:
    ISocketPacket* m_packet;
};

} // namespace

std::optional<std::string> PasswordDigest(const std::string& utf8Password)
{
    const std::optional<std::string> gbk = proto::Utf8ToGbk(utf8Password);
    if (!gbk) return std::nullopt;
    const QByteArray digest = QCryptographicHash::hash(QByteArray(gbk->data(), qsizetype(gbk->size())),
                                                       QCryptographicHash::Md5);
    // toHex writes lowercase digits, so toUpper is needed for the agreed form.
    return digest.toHex().toUpper().toStdString();
}

bool TTradeLink::Attach(IModuleService* service)
{
    m_service = service;
    m_link = service->GetLink("Trade");
    if (!m_link) return false;
    m_link->AddModule(AsInterface());
    return true;
}

std::string TTradeLink::LastError() const
{
    return Read([&](IStringSink* s) { m_link->GetLastErrorText(s); });
}

// Needs a non-null m_link, which both callers check beforehand. On success *why is left untouched.
std::optional<std::string> TTradeLink::Ask(uint16_t id, std::string body, std::string* why)
{
    // Both references are given back on every return path, including the one where only one packet
    // could be had.
    TPacketRef request(m_link->GetPacket(0));
    TPacketRef answer(m_link->GetPacket(0));
    if (!request.Get() || !answer.Get()) {
        *why = "没有可用的数据包";
        return std::nullopt;
    }
    proto::FillPacket(request.Get(), id, std::move(body));
    if (!m_link->SendAndWait(request.Get(), answer.Get())) {
        *why = LastError();
        return std::nullopt;
    }
    std::optional<std::string> plain = proto::PlainBody(answer.Get());
    if (!plain) *why = "服务器的应答无法解压";
    return plain;
}

TLoginOutcome TTradeLink::Login(const TCredentials& credentials)
{
    TLoginOutcome outcome;
    if (!m_link) {
        outcome.Message = "没有配置交易服务器";
        return outcome;
    }
    // Both texts are converted before either is checked; if the digest exists, it was the id that
    // failed, and the message is chosen by that.
    std::optional<std::string> digest = PasswordDigest(credentials.Password);
    std::optional<std::string> traderID = proto::Utf8ToGbk(credentials.TraderID);
    if (!digest || !traderID) {
        outcome.Message = digest ? "交易员代码含有无法使用的字符" : "密码含有无法使用的字符";
        return outcome;
    }
    std::string body;
    try {
        body = proto::Pack(proto::TLoginRequest{*traderID, *digest});
    } catch (const proto::TDemoProtocolError&) {
        outcome.Message = "交易员代码过长";
        return outcome;
    }
    // The first login is sent here, where its answer can be waited for; the link's own login
    // after a connect stays off until this one succeeded.
    if (!m_link->Connected() && !m_link->Connect(true)) {
        outcome.Message = LastError();
        if (outcome.Message.empty()) outcome.Message = "无法连接交易服务器";
        return outcome;
    }
    // While it is tried, this login is the one the provider builds: the link asks the provider
    // which packets are logins and keeps their bodies out of its traces, also this one, which
    // the module sends itself. The connection is made already, so the link sends none of its own.
    std::string previous;
    {
        // The lock covers only the exchange. It must not be held during Ask below, because
        // BuildLoginPacket takes the same mutex on the link's thread. The body is copied, not
        // moved, since Ask still needs it.
        std::lock_guard guard(m_mutex);
        previous = std::exchange(m_loginBody, body);
    }
    // Puts the earlier body back, so a failed try does not replace a login that worked. After a
    // failed first login that body is empty and BuildLoginPacket declines again. It moves previous
    // away, so it may run only once per login.
    auto refused = [&](std::string message) {
        std::lock_guard guard(m_mutex);
        m_loginBody = std::move(previous);
        outcome.Message = std::move(message);
        return outcome;
    };
    std::string why;
    std::optional<std::string> plain = Ask(proto::kLogin, body, &why);
    if (!plain) return refused(why.empty() ? "登录失败" : why);
    std::optional<proto::TLoginAnswer> answer = proto::UnpackLoginAnswer(*plain);
    if (!answer) return refused("服务器的登录应答格式错误");
    // Turned on only after an accepted answer, when m_loginBody holds a login the link can repeat
    // after a reconnection.
    m_link->SetKeepAlive(true);
    m_link->SetAutoReconnect(true);
    outcome.Ok = true;
    outcome.Digest = *digest;
    outcome.Answer = *answer;
    return outcome;
}

std::optional<proto::TClock> TTradeLink::RequestClock()
{
    if (!m_link) return std::nullopt;
    std::string why;
    std::optional<std::string> plain = Ask(proto::kClock, {}, &why);
    // An answer that does not unpack as a clock gives std::nullopt, just like a failed request.
    return plain ? proto::UnpackClock(*plain) : std::nullopt;
}

int32_t TTradeLink::HeaderSize() { return kPacketHeaderSize; }

// Positions and orders report their record size, the other listed ids 0 and an unlisted id -1, so
// a new protocol id needs its own case here.
int32_t TTradeLink::RecordSize(uint16_t id)
{
    switch (id) {
    case proto::kPositions: return int32_t(proto::kPositionRecordSize);
    case proto::kOrders: return int32_t(proto::kOrderRecordSize);
    case proto::kLogin:
    case proto::kKeepAlive:
    case proto::kClock:
    case proto::kOrderEntry:
    case proto::kOrderNotice:
    case proto::kFillNotice:
    case proto::kNewsItem: return 0;
    default: return -1;
    }
}

bool TTradeLink::BuildLoginPacket(ISocketPacket* packet)
{
    return Guard(false, [&] {
        std::string body;
        {
            // Copies the body under the lock and fills the packet afterwards, so a login being
            // stored on the GUI thread waits only for the copy.
            std::lock_guard guard(m_mutex);
            body = m_loginBody;
        }
        // No login has been tried yet, or the first one was refused: there is nothing to send.
        if (body.empty()) return false;
        proto::FillPacket(packet, proto::kLogin, std::move(body));
        return true;
    });
}

bool TTradeLink::BuildKeepAlivePacket(ISocketPacket* packet)
{
    // A keep-alive has no body, only the protocol id and a size of 0.
    packet->SetProtocolID(proto::kKeepAlive);
    packet->SetSize(0);
    return true;
}

} // namespace demosys
