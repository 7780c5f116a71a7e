/*
 * Tests the service that gives modules the main window's action list, image list and menu, and
 * that reacts when the login expires. For the second part it owns a message window listed under
 * the login-expired message. On that message it closes the links, warns the user unless the lock
 * screen is showing, and restarts the program. The callbacks, the boxes and the replaced exit all
 * append to one event list, so the tests can compare the whole sequence.
 */
#include "GuiTestSupport.h"

#include "messages/MessageService.h"
#include "modules/gui/MainWindowService.h"

#include <QActionGroup>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPixmap>

#include <stdexcept>
#include <thread>

using namespace tradeshell;
using tradeshell::test::GuiServiceTest;

namespace {

class MainWindowServiceTest : public GuiServiceTest {
protected:
    // The service is held by pointer so that a test can destroy it early. Its callbacks write to
    // the fixture, which outlives it.
    void SetUp() override
    {
        m_service = std::make_unique<TMainWindowService>(m_messages);
        m_service->SetCloseAllLinks([this] { m_events.push_back("close links"); });
        m_service->SetLockScreenShowing([this] { return m_lockShowing; });
    }

    TMessageService m_messages{&m_mailbox};
    std::unique_ptr<TMainWindowService> m_service;
    // Read through the callback when a message is handled, so a test can still change it after
    // SetUp.
    bool m_lockShowing = false;
};

// A 4 by 3 picture in one colour with a different top left pixel, so that one image holds both a
// masked and an unmasked pixel.
QImage Filled(QColor colour, QColor corner)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 0, corner);
    return image;
}

} // namespace

TEST_F(MainWindowServiceTest, AddImageGivesConsecutiveIndexesAndMakesTheMaskColourTransparent)
{
    const uint32_t mask = 0x00FF00FF; // 0x00BBGGRR: magenta
    const QImage images[] = {Filled(Qt::red, Qt::magenta), Filled(Qt::blue, Qt::magenta),
                             Filled(Qt::magenta, QColor(0x00, 0x80, 0x00))};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_service->AddImage(&images[i], mask), i);

    // Taken by reference and used again after the fourth image is added, so the service must keep
    // handing out one and the same list.
    QList<QIcon>& list = *m_service->GetImageList();
    ASSERT_EQ(list.size(), 3);
    QImage first = list[0].pixmap(QSize(4, 3)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    EXPECT_EQ(first.pixel(1, 1), qRgba(255, 0, 0, 255));
    QImage third = list[2].pixmap(QSize(4, 3)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(third.pixel(0, 0), qRgba(0, 0x80, 0, 255));
    EXPECT_EQ(qAlpha(third.pixel(3, 2)), 0);

    // The mask is BGR: 0x000000FF is red, not blue.
    QImage blue = Filled(Qt::blue, Qt::red);
    EXPECT_EQ(m_service->AddImage(&blue, 0x000000FF), 3);
    QImage fourth = list[3].pixmap(QSize(4, 3)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(fourth.pixel(0, 0)), 0);
    // With the mask's bytes read in the opposite order, this blue pixel would be the transparent
    // one instead of the red corner.
    EXPECT_EQ(fourth.pixel(1, 1), qRgba(0, 0, 255, 255));
}

TEST_F(MainWindowServiceTest, AMissingImageAddsNothing)
{
    QImage empty;
    EXPECT_EQ(m_service->AddImage(nullptr, 0), -1);
    EXPECT_EQ(m_service->AddImage(&empty, 0), -1);
    QImage one = Filled(Qt::red, Qt::red);
    // The refused images used up no index, so the first real one gets 0.
    EXPECT_EQ(m_service->AddImage(&one, 0), 0);
}

TEST_F(MainWindowServiceTest, OwnsOneActionListImageListAndMenuOfItsOwn)
{
    QActionGroup* actions = m_service->GetActionList();
    ASSERT_NE(actions, nullptr);
    // A QActionGroup is exclusive by default, which would let only one checkable action be checked
    // at a time.
    EXPECT_EQ(actions->exclusionPolicy(), QActionGroup::ExclusionPolicy::None);
    // Without a Qt parent, no other object deletes the list; the service alone is responsible for
    // it. The same holds for the menu.
    EXPECT_EQ(actions->parent(), nullptr);
    ASSERT_NE(m_service->GetMainMenu(), nullptr);
    EXPECT_EQ(m_service->GetMainMenu()->parent(), nullptr);
    EXPECT_TRUE(m_service->GetImageList()->isEmpty());
    EXPECT_EQ(m_service->GetActionList(), actions);
}

TEST_F(MainWindowServiceTest, InterfaceSlotsDoNotCount)
{
    IMainWindowService* service = m_service.get();
    // Neither call may change the lifetime: the service belongs to the fixture's unique_ptr, and a
    // counting Release could delete it a second time. The constant -1 shows that nothing is
    // counted.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(service->AddRef(), -1);
        ASSERT_EQ(service->Release(), -1);
    }
    void* object = nullptr;
    EXPECT_EQ(service->QueryInterface(IMainWindowService::IID, &object), kResultOk);
    EXPECT_EQ(object, service);
    EXPECT_EQ(service->QueryInterface(IMessageService::IID, &object), kResultNoInterface);
    // The pointer still held the service from the successful query, so a refused query must set it
    // to null itself.
    EXPECT_EQ(object, nullptr);
    EXPECT_NE(service->GetActionList(), nullptr) << "still alive";
}

TEST_F(MainWindowServiceTest, LoginExpiredClosesTheLinksWarnsAndRestartsWithoutParameters)
{
    ASSERT_EQ(m_messages.ListenersOf(kServiceLoginExpired), std::vector<TMailHandle>{m_service->GetWindowHandle()});
    // Sending runs the handler before it returns, so the events can be compared right away.
    m_messages.SendToListeners(kServiceLoginExpired, 0, 0);
    EXPECT_EQ(m_events, (std::vector<std::string>{"close links", "warning:登录已失效,请重新登录!", "exit:0"}));
    EXPECT_EQ(StartedWith(), "0\n");
}

TEST_F(MainWindowServiceTest, WithTheLockScreenShowingLoginExpiredRestartsWithoutABox)
{
    m_lockShowing = true;
    m_messages.SendToListeners(kServiceLoginExpired, 0, 0);
    // Only the box is left out; the links are still closed before the restart.
    EXPECT_EQ(m_events, (std::vector<std::string>{"close links", "exit:0"}));
}

TEST_F(MainWindowServiceTest, OtherMessagesAreIgnored)
{
    TMailHandle window = m_service->GetWindowHandle();
    for (uint32_t message : {0xE001u, 0xE003u, 0xEFFFu, 0x500u, 0u}) {
        // Goes straight to the window, past the listener list, so the handler itself has to ignore
        // these numbers.
        m_mailbox.Send(window, message, 0, 0);
        m_mailbox.Post(window, message, 0, 0);
    }
    m_messages.SendToListeners(0xE001, 0, 0);
    // Without this the posted messages would still be waiting, and the empty list would prove
    // nothing about them.
    m_mailbox.ProcessPending();
    EXPECT_TRUE(m_events.empty());
}

TEST_F(MainWindowServiceTest, LoginExpiredPostedByAWorkerIsHandledOnTheGuiThread)
{
    std::thread::id handledOn;
    // Replaces the callback from SetUp, so "close links" is not recorded here and the thread is
    // noted instead.
    m_service->SetCloseAllLinks([&] { handledOn = std::this_thread::get_id(); });
    std::thread worker([&] { m_messages.PostToListeners(kServiceLoginExpired, 0, 0); });
    // After the join the message has certainly been posted, so the empty list below means it is
    // waiting in the queue, not that the worker is late.
    worker.join();
    EXPECT_TRUE(m_events.empty()) << "nothing before the GUI thread runs its queue";
    m_mailbox.ProcessPending();
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    EXPECT_EQ(m_events.back(), "exit:0");
}

TEST_F(MainWindowServiceTest, AFailingLinkCloseStillEndsTheProcess)
{
    m_service->SetCloseAllLinks([] { throw std::runtime_error("socket busy"); });
    m_messages.SendToListeners(kServiceLoginExpired, 0, 0);
    // The exception stays inside the handler: the warning and the restart follow as if the links
    // had been closed.
    EXPECT_EQ(m_events, (std::vector<std::string>{"warning:登录已失效,请重新登录!", "exit:0"}));
}

TEST_F(MainWindowServiceTest, ADestroyedServiceNoLongerListens)
{
    m_service.reset();
    // Destruction must take the window off the listener list, or the next send would go to a
    // window that no longer exists.
    EXPECT_TRUE(m_messages.ListenersOf(kServiceLoginExpired).empty());
    m_messages.SendToListeners(kServiceLoginExpired, 0, 0);
    EXPECT_TRUE(m_events.empty());
}
