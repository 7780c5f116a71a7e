// The reference for the shell's start: a bare frameless Qt window that says "main window shown" on
// standard error at its first paint, as the shell's debug sink does.
#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {

class TBareWindow final : public QWidget {
public:
    TBareWindow() : QWidget(nullptr, Qt::FramelessWindowHint) { resize(1200, 760); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_shown) return;
        m_shown = true;
        std::fputs("main window shown\n", stderr);
        std::fflush(stderr);
    }

private:
    bool m_shown = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TBareWindow window;
    window.show();
    return app.exec();
}
