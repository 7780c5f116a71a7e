// TInterfaceModule: the base of the shell's service objects (module, main-window, message and skin
// services). It answers QueryInterface for the interfaces it is given, never counts references
// (AddRef and Release return -1: the services live until the process ends), and owns an optional
// mailbox handle, the object's hidden window, through which messages reach it on the GUI thread.
//
//     class TMainWindowService final : public TInterfaceModule<IMainWindowService> { ... };
#pragma once

#include "messages/Mailbox.h"

#include <tradeshell/base.h>
#include <tradeshell/helpers.h>

#include <cstdint>
#include <mutex>

namespace tradeshell {

// First service message number and last; these go to HandleServiceMessage.
inline constexpr uint32_t kFirstServiceMessage = 0xE001;
inline constexpr uint32_t kLastServiceMessage = 0xEFFF;

// The part of TInterfaceModule that does not depend on the interfaces.
class TServiceWindow {
public:
    TServiceWindow() = default;
    // Unregisters the handle if one was made. The mailbox it was made with must still exist.
    virtual ~TServiceWindow();
    TServiceWindow(const TServiceWindow&) = delete;
    TServiceWindow& operator=(const TServiceWindow&) = delete;

    // The object's mailbox handle, registered with the process mailbox on the first call; 0 while
    // no mailbox is installed. Any thread.
    TMailHandle GetWindowHandle();

    // The window procedure: 0xE001..0xEFFF go to HandleServiceMessage (result 0), every other number
    // to HandleMessage. GUI thread.
    intptr_t Dispatch(uint32_t message, intptr_t wParam, intptr_t lParam);

protected:
    // Gives the handle back early (a derived object whose handlers must not run while it is being
    // destroyed calls it from its own destructor). GUI thread.
    void ReleaseWindowHandle();

    // Service messages 0xE001..0xEFFF. The base ignores them.
    virtual void HandleServiceMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
    // Every other message. The base ignores them and answers 0.
    virtual intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam);

private:
    class TReceiver final : public IMailReceiver {
    public:
        explicit TReceiver(TServiceWindow& owner) : m_owner(owner) {}
        intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
        {
            return m_owner.Dispatch(message, wParam, lParam);
        }

    private:
        TServiceWindow& m_owner;
    };

    TReceiver m_receiver{*this};
    std::mutex m_handleMutex; // guards the two below
    TMailbox* m_mailbox = nullptr;
    TMailHandle m_handle = 0;
};

template <class... Interfaces>
class TInterfaceModule : public TServiceWindow, public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0, "a service object implements at least one interface");

public:
    // 0 (kResultOk) with the interface, or E_NOINTERFACE (kResultNoInterface) and nullptr.
    int32_t QueryInterface(const TGuid& iid, void** object) override
    {
        return QueryInterfaceOf<Interfaces...>(this, iid, object);
    }
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
};

} // namespace tradeshell
