// The service objects' base: interface answers without counting, the hidden window and its routing.
#include "modules/InterfaceModule.h"

#include "messages/PlainMailbox.h"

#include <tradeshell/module.h>
#include <tradeshell/services.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tradeshell::test {
namespace {

// Checks the base class through two small objects, one with two interfaces and its own message
// handlers, one that leaves message handling to the base. Interface queries need no setup, but the
// window exists only after a mailbox has been installed with SetMailbox. That mailbox is shared
// through a global setting while the tests keep theirs on the stack, so each test that installs
// one sets it back to null before returning.
class TTwoInterfaces final : public TInterfaceModule<ISkinService, IModuleCommand> {
public:
    std::vector<uint32_t> serviceMessages, otherMessages;

    void ApplySkin(QWidget*) override {}
    uint32_t GetColor(const char*, uint32_t color) override { return color; }
    int32_t GetStyleInt(const char*, int32_t value) override { return value; }
    void GetStyleText(const char*, const char*, IStringSink*) override {}
    bool Execute(const char*, int32_t) override { return true; }

protected:
    void HandleServiceMessage(uint32_t message, intptr_t, intptr_t) override { serviceMessages.push_back(message); }
    // The 5 lets a sender tell this handler from the service handler, which returns nothing and so
    // yields 0.
    intptr_t HandleMessage(uint32_t message, intptr_t, intptr_t) override
    {
        otherMessages.push_back(message);
        return 5;
    }
};

class TPlainService final : public TInterfaceModule<IModuleCommand> {
public:
    bool Execute(const char*, int32_t) override { return true; }
};

TEST(InterfaceModule, AnswersItsInterfacesAndCountsNothing)
{
    TTwoInterfaces object;
    void* found = nullptr;
    EXPECT_EQ(object.QueryInterface(ISkinService::IID, &found), kResultOk);
    // With two interface bases the object has two interface addresses, so the answer must be the
    // matching base pointer and not just the object's address.
    EXPECT_EQ(found, static_cast<ISkinService*>(&object));
    EXPECT_EQ(object.QueryInterface(IModuleCommand::IID, &found), kResultOk);
    EXPECT_EQ(found, static_cast<IModuleCommand*>(&object));
    EXPECT_EQ(object.QueryInterface(IInterface::IID, &found), kResultOk);
    // IInterface is reachable through both bases; the answer is the one of the first interface in
    // the template list.
    EXPECT_EQ(found, static_cast<IInterface*>(static_cast<ISkinService*>(&object)));
    EXPECT_EQ(object.QueryInterface(IModule::IID, &found), int32_t(0x80004002u));
    // The pointer still held the previous answer, so this shows that a failed query clears it.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(object.QueryInterface(IModule::IID, nullptr), kResultInvalidArgument);

    IModuleCommand* command = &object;
    // The object lives on the stack, so releasing it must never delete it.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(command->AddRef(), -1);
        EXPECT_EQ(command->Release(), -1);
    }
    EXPECT_TRUE(command->Execute("", 0));
}

TEST(InterfaceModule, WindowIsMadeOnFirstUseAndRoutesServiceMessages)
{
    TPlainMailbox mailbox;
    TTwoInterfaces object;
    // The zero is not remembered: the same call succeeds once a mailbox is there.
    EXPECT_EQ(object.GetWindowHandle(), 0); // no mailbox installed yet

    SetMailbox(&mailbox);
    TMailHandle handle = object.GetWindowHandle();
    EXPECT_NE(handle, 0);
    EXPECT_EQ(object.GetWindowHandle(), handle);

    // These numbers sit on the edges of the service range: 0xE001 and 0xEFFF go to
    // HandleServiceMessage, 0xE000 and 0xF000 just outside it go to HandleMessage.
    EXPECT_EQ(mailbox.Send(handle, 0xE000, 0, 0), 5);
    EXPECT_EQ(mailbox.Send(handle, 0xE001, 0, 0), 0);
    mailbox.Post(handle, 0xEFFF, 0, 0);
    mailbox.Post(handle, 0xF000, 0, 0);
    mailbox.ProcessPending();
    EXPECT_EQ(object.serviceMessages, (std::vector<uint32_t>{0xE001, 0xEFFF}));
    EXPECT_EQ(object.otherMessages, (std::vector<uint32_t>{0xE000, 0xF000}));

    // A worker's send runs on the GUI thread.
    intptr_t fromWorker = 0;
    std::thread worker([&] { fromWorker = mailbox.Send(handle, 0x401, 0, 0); });
    // The worker's send blocks until this thread pumps, so the join has to come after. The third
    // entry is 0x401, following 0xE000 and 0xF000.
    ASSERT_TRUE(mailbox.RunUntil([&] { return object.otherMessages.size() == 3; }, std::chrono::seconds(30)));
    worker.join();
    EXPECT_EQ(fromWorker, 5);
    SetMailbox(nullptr);
}

TEST(InterfaceModule, TheBaseIgnoresMessagesAndTheWindowGoesWithTheObject)
{
    TPlainMailbox mailbox;
    SetMailbox(&mailbox);
    // Kept outside the inner scope so that it can be tried after its object is gone.
    TMailHandle handle;
    {
        TPlainService object;
        handle = object.GetWindowHandle();
        EXPECT_EQ(mailbox.Send(handle, 0xE002, 1, 2), 0);
        EXPECT_EQ(mailbox.Send(handle, 0x100, 1, 2), 0);
    }
    // The mailbox is still installed here, so the refusal comes from the handle, which the
    // object's destructor gave up.
    EXPECT_FALSE(mailbox.Post(handle, 0x100, 0, 0));
    SetMailbox(nullptr);
}

} // namespace
} // namespace tradeshell::test
