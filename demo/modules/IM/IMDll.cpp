// Plugins/IM/IMDll.so: the demo's instant-messaging plug-in. The shell opens it on the first use of
// its "IM" action, hands it the trade commands and the login, and asks it to show itself. It is no
// module: it exports GetIMPubInter only, so the start's plug-in scan logs it once and closes it.
#include "ConversationWindow.h"

#include <tradeshell/tradeshell.h>

#include <QApplication>
#include <QPointer>

#include <string>
#include <type_traits>

namespace {

using namespace tradeshell;
using namespace demoim;

// IIMPubInter has no identifier of its own, so TModuleObject cannot answer for it; the shell never
// asks for an interface and never counts references, and this object lives as long as the library.
class TIMPubInter final : public IIMPubInter {
public:
    int32_t QueryInterface(const TGuid& iid, void** object) override
    {
        if (!object) return kResultInvalidArgument;
        *object = iid == IInterface::IID ? static_cast<IInterface*>(this) : nullptr;
        return *object ? kResultOk : kResultNoInterface;
    }
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }

    void SetLoginServer(const char* address) override { m_server = address ? address : ""; }
    void Login(const char* firmId, const char*) override
    {
        // The credential is not kept: the demo has no IM server to present it to.
        m_firmId = firmId ? firmId : "";
        if (m_window) m_window->SetIdentity(m_firmId, m_server);
    }
    // The shell offers no trade commands yet; a conversation would list them here.
    void SetTradeModule(ITradeModule*) override {}
    void Reserved6() override {}
    void ShowIM() override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        if (!m_window) {
            m_window = new TfrmConversation;
            m_window->setAttribute(Qt::WA_DeleteOnClose);
        }
        m_window->SetIdentity(m_firmId, m_server);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    void Reserved8() override {}

private:
    std::string m_server;
    std::string m_firmId;
    QPointer<TfrmConversation> m_window;
};

TIMPubInter g_im;

} // namespace

TRADESHELL_EXPORT void GetIMPubInter(tradeshell::IIMPubInter** result)
{
    if (result) *result = &g_im;
}

static_assert(std::is_same_v<decltype(&GetIMPubInter), tradeshell::TGetIMPubInterFunction>);
