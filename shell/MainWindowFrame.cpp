// Tfrm_Main's frame: the caption picture, the window buttons, the maximise toggle, full screen, the
// max-screen layout and the minimum size.
#include "shell/MainWindow.h"

#include "kit/Fonts.h"
#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "kit/Theme.h"
#include "modules/ModuleService.h"
#include "shell/CaptionPicture.h"
#include "shell/MainTitleBar.h"
#include "shell/MaxScreenLayout.h"
#include "skins/SkinService.h"
#include "text/ColorNames.h"

#include <QLabel>
#include <QResizeEvent>

namespace tradeshell {

namespace {

constexpr int kMinimumWidth = 200, kMinimumHeight = 100;

// Holds a widget's painting while its frame changes, so that the change shows at once.
class TUpdatesHeld {
public:
    // The earlier state is kept so that holds can nest: an inner hold finds updates already off
    // and puts them back to off, and painting resumes only when the outermost one ends.
    explicit TUpdatesHeld(QWidget& widget) : m_widget(widget), m_was(widget.updatesEnabled())
    {
        widget.setUpdatesEnabled(false);
    }
    // Runs on every way out of the scope, an exception included, so the window cannot be left
    // without painting.
    ~TUpdatesHeld() { m_widget.setUpdatesEnabled(m_was); }
    TUpdatesHeld(const TUpdatesHeld&) = delete;
    TUpdatesHeld& operator=(const TUpdatesHeld&) = delete;

private:
    QWidget& m_widget;
    bool m_was;
};

} // namespace

// Paints the window title into img_Caption at the label's present size, with the gradient of
// pl_Title behind it and the skin's colours. resizeEvent calls it, so no exception may leave it
// into Qt's event handling.
void Tfrm_Main::DrawCaption()
{
    if (IsEmbedded()) return;
    QLabel& image = *m_title->img_Caption;
    QLabel& icon = *m_title->img_AppIcon;
    const kit::TGxPanel& title = *m_title->pl_Title;
    try {
        TCaptionStyle style;
        style.font = QFont(QString::fromStdString(kit::TKitTheme::Instance().Text("UI_FONT_DEFAULT_NAME")));
        style.font.setPixelSize(kit::PointsToPixels(12));
        style.textColor = m_params.skins.GetColor("form.title.text", kColorNone);
        style.gradientStart = title.GradientColorStart();
        style.gradientStop = title.GradientColorStop();
        style.lineColor = m_params.skins.GetColor("main.title.3Dline.color", 0x8B8B8B);
        style.shadowColor = m_params.skins.GetColor("main.title.3Dline.shadow", 0xFFFFFF);
        // isVisibleTo asks whether the icon would show if the title bar did; isVisible would be
        // false for every child until the window is first shown.
        const bool withIcon = icon.isVisibleTo(&title);
        TCaptionPicture picture = PaintCaption(windowTitle(), image.size(), style, withIcon ? icon.width() : 0);
        // Checked before the icon moves, so that the icon and the old picture keep matching.
        if (picture.image.isNull()) return;
        // iconLeft counts from the left edge of the caption label: with the label at 100 and
        // iconLeft 40 the icon goes to 140.
        if (withIcon) icon.move(image.x() + picture.iconLeft, icon.y());
        image.setPixmap(QPixmap::fromImage(picture.image));
    } catch (...) {
        // The previous picture stays.
    }
}

void Tfrm_Main::LoadWindowButtons()
{
    // The two parts are joined with nothing between them, so ProgramDir has to end with its own
    // separator.
    m_title->LoadWindowButtons(m_params.skins, QString::fromStdString(m_params.modules.ProgramDir() + "Resource/"));
}

// Changes only the maximised and full-screen bits and keeps the others, such as minimised.
// m_maximised is left to the callers; EnterFullScreen uses this without touching it.
void Tfrm_Main::SetMaximisedState(bool maximised)
{
    if (maximised) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    }
}

void Tfrm_Main::ToggleMaximised()
{
    if (IsEmbedded() || m_minWindowMode) return;
    // Flipped before the window state changes, so that whatever runs during the change, such as
    // the drag and resize checks, already reads the new value.
    m_maximised = !m_maximised;
    if (!m_maximised) {
        m_title->bt_Max->hide();
        SetMaximisedState(false);
        m_cn_Main->SetFrameSides(kit::kAllSides);
    } else {
        m_title->bt_Max->show();
        // Must be read before the next line, after which geometry may be that of the maximised
        // window.
        m_restoreBounds = geometry();
        SetMaximisedState(true);
        m_cn_Main->SetFrameSides(kit::TSides(kit::TSide::sdLeft) | kit::TSide::sdTop | kit::TSide::sdRight);
    }
    // bt_Max2 is the opposite of bt_Max, also while the title bar itself is hidden.
    m_title->bt_Max2->setVisible(!m_title->bt_Max->isVisibleTo(m_title->pl_Title));
}

void Tfrm_Main::EnterFullScreen()
{
    TUpdatesHeld held(*this);
    m_restoreBounds = geometry();
    m_title->pl_Title->hide();
    m_pl_StatusBar->hide();
    SetMaximisedState(true);
}

void Tfrm_Main::LeaveFullScreen()
{
    {
        // The inner block ends this hold before ApplyMaxScreenLayout runs. In single-market mode
        // that call then replaces the bounds restored here; otherwise it returns at once and they
        // stand.
        TUpdatesHeld held(*this);
        m_title->pl_Title->show();
        // The status bar comes back only where the window has one.
        m_pl_StatusBar->setVisible(StatusBarAllowed());
        m_pnlTempTitle->hide();
        SetMaximisedState(false);
        setGeometry(m_restoreBounds);
    }
    ApplyMaxScreenLayout();
}

void Tfrm_Main::ApplyMaxScreenLayout()
{
    TModuleService& modules = m_params.modules;
    const TSystemConfig& config = *modules.Config();
    if (!config.SingleMarketFlag) return;
    // Set to true so that the toggle flips it to false and takes its restoring branch: maximised
    // state cleared, frame on all four sides. Where the toggle refuses, the assignment after the
    // try block still leaves the flag false.
    m_maximised = true;
    ToggleMaximised();
    try {
        const TMaxScreenLayout layout =
            ReadMaxScreenLayout(modules.ConfigHolder().ConfigFile(), config.AppTitle ? config.AppTitle : "");
        m_title->pl_Title->setVisible(layout.showTitle);
        m_pnlTempTitle->setVisible(layout.showMaxScreenTitle);
        m_pnlTempTitle->SetCaption(QString::fromStdString(layout.maxScreenTitle));
        // A negative height from the file becomes 0, since Qt takes no negative sizes.
        m_pnlTempTitle->setFixedHeight(std::max(0, layout.maxScreenTitleHeight));
        m_pnlTempTitle->SetColor(layout.maxScreenTitleBack);
        kit::ApplyFontDescription(*m_pnlTempTitle, layout.maxScreenTitleFont);
        setGeometry(layout.bounds);
    } catch (...) {
        // The layout stays as far as it came; the buttons below are set all the same.
    }
    m_maximised = false;
    m_title->bt_Max2->show();
    m_title->bt_Max->hide();
}

void Tfrm_Main::SaveMaxScreenLayout()
{
    if (!m_params.modules.Config()->SingleMarketFlag) return;
    // geometry() leaves out any system frame, just as setGeometry expects, so the saved bounds
    // come back unchanged.
    SaveMaxScreenBounds(m_params.modules.ConfigHolder().ConfigFile(), geometry());
}

void Tfrm_Main::SetWindowHeight(int height)
{
    TUpdatesHeld held(*this);
    // A height under 100 does not last: asked for 60, resizeEvent brings the window back to 100.
    resize(width(), height);
}

void Tfrm_Main::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // expandedTo takes the larger value in each direction, so 150 x 400 becomes 200 x 400.
    const QSize wanted = size.expandedTo(QSize(kMinimumWidth, kMinimumHeight));
    if (wanted != size) {
        resize(wanted);
        return; // the resize to the minimum comes back here
    }
    DrawCaption();
    try {
        PagesPart().ResizeActivePage(*this);
    } catch (...) {
        // A page that fails to follow the new size keeps its old layout.
    }
}

} // namespace tradeshell
