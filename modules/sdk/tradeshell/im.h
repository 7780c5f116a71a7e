// The instant-messaging plug-in (Plugins/IM/IMDll.so) and the trade commands the shell offers it.
// The plug-in does not follow the module protocol: it exports GetIMPubInter (exports.h) and is
// loaded on first use of the "IM" action. Everything here runs on the GUI thread.
#pragma once

#include "base.h"

class QWidget;

namespace tradeshell {

// The plug-in's side of a conversation, handed to ITradeModule::ExecuteCommand.
// Implemented by the plug-in.
class IIMCallback : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("3B2A1908-F7E6-4D5C-B4A3-928170F6E5D4");
    // A trade record: name=value fields separated by the byte 0x01.
    virtual void TradeRecord(const char* record) = 0;

protected:
    ~IIMCallback() = default;
};

// Recipient kinds of ExecuteCommand.
inline constexpr uint8_t kRecipientEveryone = 1;   // "所有人"
inline constexpr uint8_t kRecipientTrader = 2;     // "交易商"
inline constexpr uint8_t kRecipientGroupOwner = 3; // "群主"

// Trade commands and panels offered inside a conversation. Implemented by the shell.
class ITradeModule : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("8D98F567-421B-4209-9551-016ECDEFB4DC");
    virtual int32_t GetCommandCount() = 0;
    virtual void GetCommand(int32_t index, IStringSink* name, IStringSink* caption, int32_t* size) = 0;
    virtual void ExecuteCommand(IIMCallback* im, const char* trader, uint8_t recipientKind,
                                const char* command) = 0;
    virtual void ShowText(const char* text) = 0;
    virtual int32_t GetPanelCount() = 0;
    virtual void GetPanel(int32_t index, IStringSink* caption, int32_t* size) = 0;
    virtual void CreatePanel(const char* data, QWidget* parent, int32_t panelIndex) = 0;
    virtual void CreateGroup() = 0;

protected:
    ~ITradeModule() = default;
};

// The plug-in's interface. It has no identifier of its own: the shell gets it from GetIMPubInter
// and never asks for it by QueryInterface. IIMPubInter::IID is therefore IInterface::IID, and the
// helpers refuse it (TModuleObject<IIMPubInter>, QueryAs<IIMPubInter> do not compile): implement
// QueryInterface, AddRef and Release by hand. Implemented by the plug-in.
class IIMPubInter : public IInterface {
public:
    virtual void SetLoginServer(const char* address) = 0;
    virtual void Login(const char* firmId, const char* credential) = 0;
    virtual void SetTradeModule(ITradeModule* tradeModule) = 0;
    virtual void Reserved6() = 0;
    virtual void ShowIM() = 0;
    virtual void Reserved8() = 0;

protected:
    ~IIMPubInter() = default;
};

} // namespace tradeshell
