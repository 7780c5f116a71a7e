// The reference for the shell's start: a bare frameless Qt window that says "main window shown" on
// standard error at its first paint, as the shell's debug sink does. With the argument "text" its
// first paint also draws one line of Chinese text, which sets up the font database and a CJK font:
// the floor under any window that shows text.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

class TBareWindow final : public QWidget {
public:
    explicit TBareWindow(bool text) : QWidget(nullptr, Qt::FramelessWindowHint), m_text(text) { resize(1200, 760); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_text) QPainter(this).drawText(10, 20, QStringLiteral("交易商: 1001  结算日: 2026-12-21"));
        if (m_shown) return;
        m_shown = true;
        std::fputs("main window shown\n", stderr);
        std::fflush(stderr);
    }

private:
    bool m_text;
    bool m_shown = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TBareWindow window(argc > 1 && std::strcmp(argv[1], "text") == 0);
    window.show();
    return app.exec();
}
