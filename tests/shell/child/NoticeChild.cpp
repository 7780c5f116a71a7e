// A pop-up notice over a window that fills the screen, as the main window does, on the platform
// the environment names. It reports on standard output, one line each, what the screen shows
// where the notice is:
//   shown <name> notice|window   once the notice has slid in (name: "new"), and again after the
//                                window was raised and activated, as a click on it does ("raised")
// Argument: the program folder (for Message.ini; none is needed).
#include "messages/gui/MessageWindow.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace tradeshell;

namespace {

const QColor kWindowColour(32, 64, 128);

// What covers the notice's place on the screen: the window's colour over most of it, or not.
const char* Shown(const TfrmMessage& notice)
{
    const QRect area = notice.frameGeometry();
    const QImage screen =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    int window = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) window += screen.pixelColor(x, y) == kWindowColour;
    return window * 2 > screen.width() * screen.height() ? "window" : "notice";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const std::string programDir = argv[1];

    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kWindowColour);
    window.setPalette(palette);
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.show();
    window.activateWindow();

    constexpr int kSettleMs = 1000;
    TfrmMessage* notice = nullptr;
    QTimer::singleShot(kSettleMs, [&] { notice = TfrmMessage::ShowPopup(programDir, nullptr, "成交", "成交回报", true, {}); });
    QTimer::singleShot(2 * kSettleMs + TfrmMessage::kSlideMs, [&] {
        std::printf("shown new %s\n", Shown(*notice));
        window.raise();
        window.activateWindow();
    });
    QTimer::singleShot(3 * kSettleMs + TfrmMessage::kSlideMs, [&] {
        std::printf("shown raised %s\n", Shown(*notice));
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
