// A server link as modules see it, and the interfaces modules offer to a link.
//
// ITCP_Service is implemented by the shell, one per server entry of Network.xml: IModuleService::
// GetLink takes the entry's Kind attribute (<Trade Kind="Trade">, <Quote Kind="Market">; letter case
// ignored) and answers the same link every time. Its operations may be called from any thread.
// Where the link cannot do what is asked (Connect without an ITCP_PacketSize provider, a Send that
// fails) the operation returns false and GetLastErrorText tells why; nothing is thrown.
//
// The provider interfaces below are implemented by modules. Unless noted they are called on the
// link's own threads while the link holds its provider lock: keep them short, do not wait for the
// GUI thread in them, and do not show windows from them directly (IModuleService queues such calls).
#pragma once

#include "base.h"
#include "packet.h"
#include "records.h"

namespace tradeshell {

// State codes passed to ITCP_StateNotify.
inline constexpr uint8_t kLinkConnecting = 0;
inline constexpr uint8_t kLinkConnected = 1;
inline constexpr uint8_t kLinkDisconnected = 2;
inline constexpr uint8_t kLinkAnswerTimedOut = 3;
inline constexpr uint8_t kLinkFailed = 4;   // a connect attempt or a send failed

class ITCP_Service : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("A8416CDF-AD6F-4AB1-9C84-98941E732B21");
    // Receiving: a module registers for the protocol ids it handles; packets reach it on the GUI
    // thread through ITCP_RecvNotify or ITCP_PacketCache. Registering a normal module for an id a
    // cache module holds calls that cache module's ProtocolRegistered from inside this call, on the
    // calling thread. Any thread; from inside a Receive as well.
    virtual void RegisterProtocols(IInterface* module, const uint16_t* ids, int32_t count) = 0;
    virtual void RegisterProtocol(IInterface* module, uint16_t id) = 0;
    virtual void UnregisterModule(IInterface* module) = 0;
    // Providers: modules offering ITCP_PacketSize, ITCP_PacketFilter, ITCP_StateNotify,
    // ITCP_LoginPacket or ITCP_KeepAlivePacket.
    virtual bool AddModule(IInterface* module) = 0;
    virtual void RemoveModule(IInterface* module) = 0;
    // Connection.
    virtual bool Connect(bool wait) = 0;
    virtual bool Connected() = 0;
    virtual void Disconnect() = 0;
    virtual void CloseManually() = 0; // no automatic reconnection afterwards
    virtual bool GetKeepAlive() = 0;
    virtual void SetKeepAlive(bool on) = 0;
    // Packets. GetPacket gives the caller one reference; Send and SendAndWait neither take nor
    // release references to the packets they are given.
    virtual ISocketPacket* GetPacket(int32_t bodySize) = 0;
    // Delivered as if received, to the normal modules only: how a cache module passes packets on.
    virtual void InjectPacket(ISocketPacket* packet) = 0;
    // Sends and waits for the answer with the request's protocol id; answer may be nullptr.
    // Blocks its caller (also the GUI thread) until the answer, a time-out or CancelWait.
    virtual bool SendAndWait(ISocketPacket* request, ISocketPacket* answer) = 0;
    virtual void CancelWait() = 0;
    virtual bool Send(ISocketPacket* packet) = 0;
    // State and status.
    virtual void NotifyState(uint8_t state, const char* text) = 0;
    virtual void GetLastErrorText(IStringSink* out) = 0;
    virtual double GetServerTime() = 0; // days since 1899-12-30
    virtual void SetServerTime(double value) = 0;
    virtual bool GetAutoReconnect() = 0;
    virtual void SetAutoReconnect(bool on) = 0;
    virtual int32_t GetRecordSize(uint16_t id) = 0; // -1 when no provider knows the id
    virtual void SetUserValue(int32_t value) = 0;
    virtual int32_t GetUserValue() = 0;
    virtual bool GetManualDisconnect() = 0;
    virtual void SetManualDisconnect(bool on) = 0;
    virtual TServerItem* GetServerItem() = 0;

protected:
    ~ITCP_Service() = default;
};

// ITCP_RecvNotify and ITCP_PacketCache both declare Receive(ISocketPacket*): one C++ class that
// derives from both has a single override for the two and cannot tell a cache delivery from a normal
// one. Offer them on two objects (TModuleObject refuses the pair on one). An object that answers both
// anyway is registered as a cache module only.

// A normal module receiving packets. GUI thread; the packet is valid for the call only, and every
// module receiving the same packet shares its read position.
class ITCP_RecvNotify : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("022E95F5-A130-4E18-9B70-213727B1FF2B");
    virtual void Receive(ISocketPacket* packet) = 0;

protected:
    ~ITCP_RecvNotify() = default;
};

// A cache module: it stands in front of the normal modules for the ids it registered. It receives
// every server packet of those ids instead of them and passes packets on with InjectPacket.
// Both operations run while the link holds the lock it delivers packets under, so the two never
// overlap for one link. Hence ProtocolRegistered must not wait for the GUI thread, nor Receive for a
// thread that is registering with the same link: each would wait for the other.
class ITCP_PacketCache : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("9D89B855-C3CB-4951-80DC-D25F9323F4CB");
    // A normal module registered for an id this cache module holds. Called from inside that
    // module's RegisterProtocol(s), on whatever thread it made the call: not necessarily the GUI
    // thread, so no windows from here.
    virtual void ProtocolRegistered(IInterface* module, uint16_t id) = 0;
    // A server packet of a held id. GUI thread; the packet is valid for the call only.
    virtual void Receive(ISocketPacket* packet) = 0;

protected:
    ~ITCP_PacketCache() = default;
};

// Framing: the wire header length (1 to 32) and, per protocol id, the record size of split answers
// (-1 when the id is unknown).
class ITCP_PacketSize : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("628DD055-3014-4013-97AD-5C5E678B12A6");
    virtual int32_t HeaderSize() = 0;
    virtual int32_t RecordSize(uint16_t id) = 0;

protected:
    ~ITCP_PacketSize() = default;
};

// Filters; the first false drops the packet.
class ITCP_PacketFilter : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("432C88C0-26BD-42A7-BAFF-F1D90D806FF1");
    virtual bool FilterOutgoing(ISocketPacket* packet) = 0; // on the sending thread
    virtual bool FilterIncoming(ISocketPacket* packet) = 0; // on the link thread

protected:
    ~ITCP_PacketFilter() = default;
};

// State changes of the link (the kLink* codes) with a text.
class ITCP_StateNotify : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("4BD576F3-7292-4E8A-920C-42EF9CD29169");
    virtual void StateChanged(uint8_t state, const char* text) = 0;

protected:
    ~ITCP_StateNotify() = default;
};

// Fills the login packet sent right after every connect; true sends it. Packets of the ids it builds
// are logins, whose bodies the link never traces: before it dumps a packet of an id not yet known
// as a login it asks again, on the sending thread, and sends nothing of what it gets. So a module
// that sends a login itself builds that one here while it is being tried.
class ITCP_LoginPacket : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("EA86F019-EFEB-4CBB-A73B-B4CD1F53B779");
    virtual bool BuildLoginPacket(ISocketPacket* packet) = 0;

protected:
    ~ITCP_LoginPacket() = default;
};

// Fills the keep-alive packet sent when the link has been quiet; the result is not used.
class ITCP_KeepAlivePacket : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("F51D42C0-D082-4115-9FE9-BD9DF00B4E6C");
    virtual bool BuildKeepAlivePacket(ISocketPacket* packet) = 0;

protected:
    ~ITCP_KeepAlivePacket() = default;
};

} // namespace tradeshell
