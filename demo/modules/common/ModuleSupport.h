// What both sample page modules share: writing an out-string, the form class that asks the module
// for its page, and reading a received packet's body. Header-only, built against the SDK.
#pragma once

#include <DemoProtocol.h>
#include <tradeshell/tradeshell.h>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace tradeshell::demo {

inline void SetText(IStringSink* out, std::string_view text) { out->SetText(text.data(), int32_t(text.size())); }

// The form class of a page: CreateForm asks the module's CreatePage for the widget, which the shell
// then owns. A failure in CreatePage is reported to the shell and opens no page.
template <class Module>
class TPageForm final : public TModuleObject<IFormClass> {
public:
    explicit TPageForm(Module& module) : m_module(module) {}
    QWidget* CreateForm() override
    {
        return Guard(nullptr, [&]() -> QWidget* { return m_module.CreatePage(); });
    }

private:
    Module& m_module;
};

// The body of a received packet, inflated when it came compressed; nothing when it is broken.
inline std::optional<std::string> PlainBody(ISocketPacket* packet)
{
    const std::string_view body(reinterpret_cast<const char*>(packet->BodyPtr()), size_t(packet->BodySize()));
    return FromWire(body, packet->HeaderPtr()[kHdrCompress] == '1');
}

} // namespace tradeshell::demo
