// The demo system module's login window, on the offscreen platform: a refused login and another
// try, and cancelling.
#include "DemoTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace tradeshell::test {
namespace {

QWidget* LoginWindow() { return ShownWindow("frmLogin"); }

// Plays the trader: each time the login window shows, the next step runs on it.
class TTrader {
public:
    explicit TTrader(std::vector<std::function<void(QWidget*)>> steps) : m_steps(std::move(steps))
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* window = LoginWindow();
            if (!window) {
                m_acted = false;
                return;
            }
            // A window that outlives the steps is cancelled, so that a fault fails the test
            // rather than leaving it waiting.
            if (m_clock.elapsed() > 10000) {
                window->close();
                return;
            }
            if (m_acted || m_next >= m_steps.size()) return;
            m_steps[m_next++](window);
            // A step that closed the window is done with this showing; the next one gets a step again.
            m_acted = window->isVisible();
        });
        m_timer.start(20);
    }
    size_t StepsRun() const { return m_next; }

private:
    std::vector<std::function<void(QWidget*)>> m_steps;
    size_t m_next = 0;
    bool m_acted = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

std::function<void(QWidget*)> TypeAndLogIn(std::string password, std::string* traderShown, std::string* messageShown)
{
    return [=](QWidget* window) {
        *traderShown = Child<QLineEdit>(window, "ed_TraderID")->text().toStdString();
        QLabel* message = Child<QLabel>(window, "lb_Message");
        *messageShown = message->isVisible() ? message->text().toStdString() : "";
        Child<QLineEdit>(window, "ed_Password")->setText(QString::fromStdString(password));
        Child<QPushButton>(window, "bt_Login")->click();
    };
}

TEST_F(DemoModulesTest, ARefusedLoginShowsTheServersTextAndLetsTheTraderTryAgain)
{
    App();
    StartDemo();
    dir.WriteBytes("Users/Login.ini", "[Login]\nLastTraderID=T001\n"); // from an earlier run
    std::string trader1, message1, trader2, message2;
    TTrader trader({TypeAndLogIn("000000", &trader1, &message1), TypeAndLogIn("888888", &trader2, &message2)});

    EXPECT_TRUE(service->RunStartCheck()) << testing::PrintToString(boxes.shown);
    EXPECT_EQ(trader.StepsRun(), 2u);
    EXPECT_EQ(trader1, "T001"); // remembered
    EXPECT_EQ(message1, "");
    EXPECT_EQ(trader2, "T001");
    EXPECT_EQ(message2, "交易员代码或密码错误");
    EXPECT_EQ(Store("Trade.Password"), "21218CCA77804D2BA1922C33E0151105");
}

TEST_F(DemoModulesTest, CancellingTheLoginWindowEndsTheStartAsAFailedCheck)
{
    App();
    StartDemo();
    TTrader trader({[](QWidget* window) { Child<QPushButton>(window, "bt_Cancel")->click(); }});

    EXPECT_FALSE(service->RunStartCheck());
    EXPECT_EQ(trader.StepsRun(), 1u);
    EXPECT_EQ(boxes.Errors(), std::vector<std::string>{"已取消登录,系统退出。"});
    EXPECT_EQ(Store("Trade.TraderID"), "");
}

} // namespace
} // namespace tradeshell::test
