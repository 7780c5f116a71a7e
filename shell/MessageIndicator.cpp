/*
 * Puts a letter in the status bar that is animated when a message arrives and leads to the active
 * module's log windows. StartNewMessage starts the animation; a click on the letter opens a menu,
 * and each menu item opens one form modally. The form classes are looked up by name, the active
 * module's name plus a suffix, each time the menu opens and again when an item is chosen, so the
 * result follows a change of module.
 */
#include "shell/MessageIndicator.h"

#include "kit/Animator.h"
#include "kit/Panels.h"
#include "modules/ModuleService.h"
#include "modules/calls/ModuleCall.h"
#include "shell/MainWindow.h"
#include "startup/DebugSink.h"

#include <tradeshell/module.h>

#include <QBoxLayout>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <memory>

namespace tradeshell {

namespace {

constexpr const char* kMessageSuffix = "Message";
constexpr const char* kAskPriceSuffix = "ASKPrice";

// The indicator's two frames: a letter and the letter lit.
QList<QImage> LetterFrames()
{
    QList<QImage> frames;
    for (const QColor fill : {QColor(0x80, 0x80, 0x80), QColor(0xFF, 0xC0, 0x00)}) {
        // A new QImage holds undefined pixels, hence the transparent fill before painting.
        QImage frame(16, 16, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.setBrush(fill);
        // With a one-pixel pen the outline covers x 1 to 14 and y 3 to 12, so the two lines below
        // start in its upper corners and meet at 8, 8.
        painter.drawRect(1, 3, 13, 9);
        painter.drawLine(1, 3, 8, 8);
        painter.drawLine(14, 3, 8, 8);
        frames.push_back(frame);
    }
    return frames;
}

// Shows the form modally and returns once it is closed or hidden.
class TModalRun final : public QObject {
public:
    explicit TModalRun(QWidget& form) : m_form(&form) { form.installEventFilter(this); }
    void Run()
    {
        m_form->setWindowModality(Qt::ApplicationModal);
        m_form->show();
        // show() can run code that hides or deletes the form. The quit from that would come before
        // exec and be lost, and the loop would then wait for a form already gone.
        if (m_form && m_form->isVisible()) m_loop.exec();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Hide covers closing as well as hiding, Destroy a form deleted outright. Returning false
        // lets the form handle the event itself.
        if (event->type() == QEvent::Hide || event->type() == QEvent::Destroy) m_loop.quit();
        return false;
    }

private:
    QPointer<QWidget> m_form;
    QEventLoop m_loop;
};

} // namespace

// The window owns this object and the menu, while the panel with the animator belongs to the
// status bar.
TMessageIndicator::TMessageIndicator(Tfrm_Main& window, QWidget& statusBar) : QObject(&window), m_window(window)
{
    setObjectName("MessageIndicator");
    pnlMessage = new kit::TGxPanel(&statusBar);
    pnlMessage->setObjectName("pnlMessage");
    pnlMessage->SetBevelOuter(kit::TPanelBevel::bvNone);
    pnlMessage->setToolTip("双击查看消息");
    auto* row = new QHBoxLayout(pnlMessage);
    row->setContentsMargins(0, 0, 0, 0);
    Animator = new kit::TGxAnimator(pnlMessage);
    Animator->setObjectName("Animator");
    Animator->setFixedSize(16, 16);
    Animator->SetFrames(LetterFrames());
    Animator->SetDelay(200);
    Animator->SetActive(false);
    row->addWidget(Animator, 0, Qt::AlignCenter);
    connect(Animator, &kit::TGxAnimator::Clicked, this, &TMessageIndicator::AnimatorClick);

    pop_Message = new QMenu(&window);
    pop_Message->setObjectName("pop_Message");
    N2 = pop_Message->addAction("系统日志");
    N2->setObjectName("N2");
    N3 = pop_Message->addAction("询价记录");
    N3->setObjectName("N3");
    connect(pop_Message, &QMenu::aboutToShow, this, &TMessageIndicator::pop_MessagePopup);
    connect(N2, &QAction::triggered, this, &TMessageIndicator::N2Click);
    connect(N3, &QAction::triggered, this, &TMessageIndicator::N3Click);
}

void TMessageIndicator::StartNewMessage()
{
    // Further messages leave an animation that is already running alone.
    if (!Animator->Active()) Animator->SetActive(true);
}

// popup returns at once; the choice arrives later through the triggered signals.
void TMessageIndicator::AnimatorClick() { pop_Message->popup(Animator->mapToGlobal(QPoint(0, 0))); }

std::string TMessageIndicator::FormClassName(const char* suffix) const
{
    const TSystemConfig* config = m_window.Modules().Config();
    // With ActiveModuleName "Trade" and the suffix "Message" this gives "TradeMessage"; without a
    // configuration or a name only the suffix is left.
    return std::string(config && config->ActiveModuleName ? config->ActiveModuleName : "") + suffix;
}

void TMessageIndicator::pop_MessagePopup()
{
    TModuleService& modules = m_window.Modules();
    // Without a matching form class the log item stays in the menu greyed out, whereas the price
    // item disappears.
    N2->setEnabled(modules.FindFormClass(FormClassName(kMessageSuffix).c_str()) != nullptr);
    N3->setVisible(modules.FindFormClass(FormClassName(kAskPriceSuffix).c_str()) != nullptr);
}

void TMessageIndicator::N2Click() { OpenLogForm(*N2, kMessageSuffix); }
void TMessageIndicator::N3Click() { OpenLogForm(*N3, kAskPriceSuffix); }

void TMessageIndicator::OpenLogForm(const QAction& item, const char* suffix)
{
    TModuleService& modules = m_window.Modules();
    IFormClass* formClass = modules.FindFormClass(FormClassName(suffix).c_str());
    if (!formClass) return;
    QWidget* created = nullptr;
    // A failure in the module's code ends in the second lambda and leaves created null, so the
    // method returns without a window; the text is put out only when the debug sink is on.
    ModuleCall([&] { created = formClass->CreateForm(); },
               [&](TModuleFailure&& failure) {
                   if (DebugSinkEnabled()) DebugOutput("SYS Log window " + FormClassName(suffix) + ": " + failure.Text());
               });
    if (!created) return;
    std::unique_ptr<QWidget> form(created);
    // Taking the form out of any parent makes it a top-level window and leaves the unique_ptr as
    // its only owner.
    form->setParent(nullptr, Qt::Window);
    const TSystemConfig* config = modules.Config();
    // Both values go into one arg call, so a percent sign with a digit in the first is not taken
    // for a placeholder.
    form->setWindowTitle(QString("%1 [%2]").arg(item.text(), QString::fromUtf8(config && config->ActiveModuleName ? config->ActiveModuleName : "")));
    form->resize(1024, 600);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 x 1080 screen at 0, 0 the centre is 959, 539, which puts the form at 447, 239.
        form->move(area.center() - QPoint(1024 / 2, 600 / 2));
    }
    // Set up before the run, because afterwards the raw pointer cannot tell whether the form still
    // exists. If it does, the unique_ptr deletes it at the end of the method; if not, release()
    // prevents a second delete.
    QPointer<QWidget> watched(form.get());
    TModalRun(*form).Run();
    if (!watched) form.release(); // the form deleted itself on close
}

} // namespace tradeshell
