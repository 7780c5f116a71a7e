// An interface object that counts its references for real, so that tests can see who holds one.
// Its Release can run an action, as a module's object may do when its last reference goes.
#pragma once

#include <tradeshell/base.h>

#include <functional>

namespace tradeshell::test {

class TCountingInterface final : public IInterface {
public:
    int32_t QueryInterface(const TGuid& iid, void** object) override
    {
        if (!object) return kResultInvalidArgument;
        if (iid == IID_IInterface) {
            AddRef();
            *object = static_cast<IInterface*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kResultNoInterface;
    }
    int32_t AddRef() override { return ++count; }
    int32_t Release() override
    {
        int32_t left = --count;
        if (onRelease) onRelease();
        return left;
    }

    int32_t count = 0; // references held by others; the test object itself lives on the stack
    std::function<void()> onRelease;
};

} // namespace tradeshell::test
