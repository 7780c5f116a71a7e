// The data module on the real application and the real Qt mailbox: what the exception handler
// logs for an event handler's exception and for a mailbox task's, the box of a database error,
// and the application icon.
#include "startup/gui/Application.h"
#include "startup/gui/DataModule.h"

#include "messages/MessageBoxes.h"
#include "messages/qt/QtMailbox.h"
#include "startup/Errors.h"
#include "startup/SysLog.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tradeshell::test {
namespace {

// The throw leaves through Qt's event delivery with this object as the receiver. The log test
// expects this class's full name, anonymous namespace included, so renaming or moving the class
// changes the text it must find.
class TThrowingObject final : public QObject {
public:
    // Must be set before a User event arrives: calling an empty std::function throws
    // std::bad_function_call instead of the test's own exception.
    std::function<void()> raise;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) raise();
        return QObject::event(e);
    }
};

// Records the error boxes; every other box is of no interest here.
class TRecordedBoxes final : public IMessageBoxes {
public:
    std::vector<std::string> errors;
    int32_t ShowInfo(std::string_view) override { return 0; }
    int32_t ShowSuccess(std::string_view) override { return 0; }
    int32_t ShowError(std::string_view text) override
    {
        errors.emplace_back(text);
        return 1;
    }
    int32_t ShowWarning(std::string_view) override { return 0; }
    int32_t Confirm(std::string_view, int32_t) override { return 0; }
    void ShowWait(std::string_view, int32_t) override {}
    void HideWait(bool) override {}
    void ShowPopup(std::string_view, std::string_view, TPopupDetailAction, bool) override {}
};

class DataModuleTest : public ::testing::Test {
protected:
    // The registered pointer refers to a fixture member, so TearDown takes it back before that
    // member is destroyed.
    void SetUp() override { SetMessageBoxes(&boxes); }
    void TearDown() override { SetMessageBoxes(nullptr); }

    std::string LogText()
    {
        // The text is read back from the files, so the log has to be flushed first. The iterator
        // throws when the Logs folder does not exist.
        log.Flush();
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(dir.PathOf("Logs"))) {
            std::string bytes;
            ReadFileBytes(entry.path().string(), bytes);
            // The files hold GB18030, while the expected texts in the tests are UTF-8 literals.
            text += Gb18030ToUtf8(bytes);
        }
        return text;
    }
    void RaiseInEventHandler(std::function<void()> raise)
    {
        TThrowingObject object;
        object.raise = std::move(raise);
        QEvent event(QEvent::User);
        // sendEvent delivers before it returns, so the object and the event may live on the stack
        // and the handler's effects can be checked right after this call.
        QCoreApplication::sendEvent(&object, &event);
    }

    // Members are built in this order and destroyed in reverse: the folder comes before the log
    // that writes into it, and dm comes last because it is given the mailbox.
    TTempDir dir;
    TSysLog log{dir.PathOf("Logs/")};
    TRecordedBoxes boxes;
    TQtMailbox mailbox;
    TDM dm{*TApplication::Instance(), mailbox, dir.PathOf("tradeshell")};
};

TEST_F(DataModuleTest, AnEventHandlersExceptionIsLoggedOnceWithTheReceiversClassAndShowsNothing)
{
    dm.SetLog(&log);
    RaiseInEventHandler([] { throw std::invalid_argument("坏的参数"); });
    const std::string text = LogText();
    EXPECT_NE(text.find(" 错误 tradeshell::test::(anonymous namespace)::TThrowingObject系统错误[std::invalid_argument]:坏的参数\r\n"),
              std::string::npos)
        << text;
    // Equal first and last positions mean one occurrence. With none at all both would be npos,
    // which the check above rules out.
    EXPECT_EQ(text.find("系统错误"), text.rfind("系统错误")) << text;
    EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(DataModuleTest, AMailboxTasksExceptionIsLoggedWithoutASender)
{
    dm.SetLog(&log);
    mailbox.PostTask([] { throw EShellError("任务失败"); });
    mailbox.ProcessPending();
    const std::string text = LogText();
    // With no receiver, nothing stands between the level and "系统错误", where the event handler's
    // line has the class name.
    EXPECT_NE(text.find(" 错误 系统错误[tradeshell::EShellError]:任务失败\r\n"), std::string::npos) << text;
    EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(DataModuleTest, ADatabaseErrorIsLoggedAndShownWithTheLoadDataText)
{
    dm.SetLog(&log);
    RaiseInEventHandler([] { throw EDatabaseError("表不存在"); });
    // Fatal on purpose, since the next line indexes the first element.
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], "<BR><RED>加载数据失败:表不存在</C>");
    EXPECT_NE(LogText().find("系统错误[tradeshell::EDatabaseError]:表不存在"), std::string::npos);
}

TEST_F(DataModuleTest, BeforeTheLogExistsADatabaseErrorIsStillShown)
{
    // SetLog is not called here, so the box is the one trace of the error; the null receiver
    // stands for an exception without a sender.
    dm.HandleException(nullptr, std::make_exception_ptr(EDatabaseError("无日志")));
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], "<BR><RED>加载数据失败:无日志</C>");
}

TEST(DataModuleIcon, TheProgramFilesIcoNameLoadsAnyImageFormatQtReads)
{
    TTempDir dir;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // PNG bytes go under the .ico name, so loading works only if the format is taken from the
    // content and not from the extension.
    dir.WriteBytes("tradeshell.ico", std::string_view(png.constData(), size_t(png.size())));

    // The icon is application-wide; clearing it first means that the check at the end can pass
    // only through what happens after this.
    QApplication::setWindowIcon(QIcon());
    TQtMailbox mailbox;
    TDM dm(*TApplication::Instance(), mailbox, dir.PathOf("tradeshell"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

} // namespace
} // namespace tradeshell::test
