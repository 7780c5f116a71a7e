// The demo IM plug-in opened by the shell's IM action from the built demo installation.
#include "DemoTestSupport.h"

#include "messages/MessageService.h"
#include "modules/gui/IMAction.h"
#include "modules/gui/MainWindowService.h"
#include "startup/DataProvider.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>

namespace tradeshell::test {
namespace {

// Follows the whole path: the firm and password stored in the data provider reach the plug-in
// through the action, and Execute opens a window whose label must show that firm.
TEST(DemoIMPlugin, TheIMActionOpensAConversationForTheLoggedInFirm)
{
    App();
    TPlainMailbox mailbox;
    // The inner block ends the services and the action while the mailbox is still set; it is
    // cleared only after they are gone.
    SetMailbox(&mailbox);
    {
        TMessageService messages{&mailbox};
        TMainWindowService mainWindow{messages};
        TDataProvider data;
        data.SetString("Trade.FirmId", "F001");
        data.SetString("Trade.PWD", "888888");
        std::unique_ptr<TIMAction> action = CreateIMAction(mainWindow, TRADESHELL_DEMO_DIR, data, nullptr);
        ASSERT_NE(action, nullptr) << "Plugins/IM/Config.ini hides the plug-in, or it is missing";
        action->Execute();

        QWidget* window = ShownWindow("frmConversation");
        ASSERT_NE(window, nullptr);
        const QString identity = Child<QLabel>(window, "lb_Identity")->text();
        EXPECT_TRUE(identity.contains("F001")) << identity.toStdString();
        EXPECT_TRUE(identity.contains("127.0.0.1")) << identity.toStdString(); // Config.ini's login server
        Child<QLineEdit>(window, "ed_Input")->setText(QString::fromUtf8("<b>你好</b>"));
        Child<QPushButton>(window, "bt_Send")->click();
        const QString history = Child<QTextBrowser>(window, "ed_History")->toPlainText();
        // The tags must appear as typed. Had the history taken the message as HTML, its plain text
        // would hold the two characters without "<b>" and this would not match.
        EXPECT_TRUE(history.contains(QString::fromUtf8("已收到您的消息:<b>你好</b>"))) << history.toStdString();
        window->close();
    }
    SetMailbox(nullptr);
}

} // namespace
} // namespace tradeshell::test
