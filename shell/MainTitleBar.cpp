/*
 * Builds the strip at the top of the main window and keeps its children in place. The constructor
 * makes the controls with painted pictures, LoadWindowButtons replaces those for which a strip is
 * on disk, and PlaceWindowButtons lays the row out from the right edge and ends in SizeCaption.
 * m_placedWidth, the width at the last placement, is the reference for both kinds of right-edge
 * anchor, so a placement has to come before AnchorRight or AnchorCaption. Mouse and resize events
 * arrive through eventFilter, which answers with a new placement, a window move or a callback of
 * the owner.
 */
#include "shell/MainTitleBar.h"

#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "startup/DebugSink.h"

#include <tradeshell/services.h>
#include <tradeshell/strings.h>

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace tradeshell {

namespace {

constexpr int kTitleHeight = 27;
constexpr int kButtonSize = 18;
constexpr int kSysMenuWidth = 45;
// A right-anchored child's distance to the title's right edge.
constexpr char kRightMarginProperty[] = "ts_rightMargin";

enum class TGlyph { Close, Restore, Maximise, Minimise, Skin };

// The built-in picture of a window button in one of its three states (up, hot, down).
QImage BuiltInGlyph(TGlyph glyph, int state)
{
    QImage image(kButtonSize, kButtonSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(state == 0 ? Qt::transparent : QColor(state == 1 ? 0xD8E4F8 : 0xA8C0E8));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    switch (glyph) {
    case TGlyph::Close:
        painter.drawLine(5, 5, 12, 12);
        painter.drawLine(12, 5, 5, 12);
        break;
    case TGlyph::Restore:
        painter.drawRect(7, 4, 7, 6);
        painter.fillRect(4, 7, 8, 7, image.pixelColor(0, 0));
        painter.drawRect(4, 7, 7, 6);
        break;
    case TGlyph::Maximise: painter.drawRect(4, 4, 9, 9); break;
    case TGlyph::Minimise: painter.drawLine(5, 12, 12, 12); break;
    case TGlyph::Skin:
        painter.drawEllipse(4, 4, 9, 9);
        painter.drawLine(8, 4, 8, 13);
        break;
    }
    return image;
}

kit::TGxPictureButton* MakeButton(QWidget& parent, const char* name, int width)
{
    auto* button = new kit::TGxPictureButton(&parent);
    button->setObjectName(name);
    button->resize(width, kButtonSize);
    button->SetShowFocusRect(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void SetBuiltInPictures(kit::TGxPictureButton& button, TGlyph glyph)
{
    button.SetPictures(BuiltInGlyph(glyph, 0), BuiltInGlyph(glyph, 1), BuiltInGlyph(glyph, 2));
}

std::string SkinText(ISkinService& skins, const char* id, const char* defaultText)
{
    TStringSink sink;
    skins.GetStyleText(id, defaultText, &sink);
    return sink.text;
}

} // namespace

void StartTitleDrag(QWidget& widget)
{
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QWindow* handle = widget.window()->windowHandle();
    // windowHandle() is null until the native window exists; that counts as a refusal, just like a
    // platform that cannot move windows.
    const bool started = handle && handle->startSystemMove();
    if (DebugSinkEnabled())
        DebugOutput(std::string("SYS Main window move by the title: ") +
                    (started ? "started" : "refused by the window system"));
}

// The object and pl_Title are both children of parent and the other controls are children of
// pl_Title, so the public pointers own nothing.
TMainTitleBar::TMainTitleBar(QWidget& parent) : QObject(&parent)
{
    pl_Title = new kit::TGxPanel(&parent);
    pl_Title->setObjectName("pl_Title");
    pl_Title->setFixedHeight(kTitleHeight);
    pl_Title->SetVisualStyle(kit::TVisualStyle::vsGradient);
    pl_Title->SetGradientColorStart(kit::kColorWhite);
    pl_Title->SetGradientColorStop(kit::kColorBtnFace);
    pl_Title->SetBevelOuter(kit::TPanelBevel::bvNone);
    pl_Title->setAttribute(Qt::WA_OpaquePaintEvent, false);

    img_AppIcon = new QLabel(pl_Title);
    img_AppIcon->setObjectName("img_AppIcon");
    img_AppIcon->setGeometry(4, 2, 24, 24);
    img_Caption = new QLabel(pl_Title);
    img_Caption->setObjectName("img_Caption");
    img_Caption->setAttribute(Qt::WA_TranslucentBackground);
    img_Caption->move(40, 0);

    bt_Close = MakeButton(*pl_Title, "bt_Close", kButtonSize);
    bt_Max = MakeButton(*pl_Title, "bt_Max", kButtonSize);
    bt_Max2 = MakeButton(*pl_Title, "bt_Max2", kButtonSize);
    bt_Min = MakeButton(*pl_Title, "bt_Min", kButtonSize);
    bt_Skin = MakeButton(*pl_Title, "bt_Skin", kButtonSize);
    bt_Skin->hide();
    bt_SysMenu = MakeButton(*pl_Title, "bt_SysMenu", kSysMenuWidth);
    bt_SysMenu->SetCaption("更多");
    bt_SysMenu->setToolTip("更多功能");
    bt_SysMenu->setCursor(Qt::PointingHandCursor);
    bt_Help = MakeButton(*pl_Title, "bt_Help", kButtonSize);
    bt_Help->hide();
    SetBuiltInPictures(*bt_Close, TGlyph::Close);
    SetBuiltInPictures(*bt_Max, TGlyph::Restore);
    SetBuiltInPictures(*bt_Max2, TGlyph::Maximise);
    SetBuiltInPictures(*bt_Min, TGlyph::Minimise);
    SetBuiltInPictures(*bt_Skin, TGlyph::Skin);

    // Qt keeps a filter object once per watched object, so the second installation on pl_Title in
    // WatchForDrag doesn't deliver events twice. The icon gets the filter alone, to have its
    // clicks swallowed.
    pl_Title->installEventFilter(this);
    img_AppIcon->installEventFilter(this);
    WatchForDrag(*pl_Title, true);
    WatchForDrag(*img_Caption, true);
}

void TMainTitleBar::LoadWindowButtons(ISkinService& skins, const QString& resourceDir)
{
    const struct {
        kit::TGxPictureButton* button;
        const char* key;
        const char* file;
    } strips[] = {{bt_Close, "WS_Close", "WS_Close.bmp"},
                  {bt_Max, "WS_Restore", "WS_Restore.bmp"},
                  {bt_Max2, "WS_Max", "WS_Max.bmp"},
                  {bt_Min, "WS_Min", "WS_Min.bmp"},
                  {bt_Skin, "WS_Skin", "WS_Skin.bmp"}};
    for (const auto& strip : strips) {
        const QString path = resourceDir + QString::fromStdString(SkinText(skins, strip.key, strip.file));
        if (!QFileInfo(path).isFile()) continue;
        if (strip.button->LoadStrip(path)) {
            // The button takes the size of one frame.
            const QPixmap& up = strip.button->UpPicture();
            // The size is in device-independent pixels: a frame of 36 pixels at a pixel ratio of 2
            // makes an 18-pixel button.
            strip.button->resize(up.deviceIndependentSize().toSize());
        }
    }
    PlaceWindowButtons();
}

// Goes from right to left, each window button placed from its neighbour. With a title of 1000 by
// 27 and 18-pixel buttons, bt_Close lands at 982, bt_Max at 963, bt_Min at 944 and bt_Skin at 925,
// with top (27 - 18) / 2 = 4; in min-window mode bt_Min lands at 963. The visibility of bt_Skin
// must be settled before the call, because the place of bt_SysMenu depends on it.
void TMainTitleBar::PlaceWindowButtons()
{
    const int title = pl_Title->height();
    m_placedWidth = pl_Title->width();
    auto top = [title](const QWidget& button) { return (title - button.height()) / 2; };
    bt_Close->move(m_placedWidth - bt_Close->width(), top(*bt_Close));
    bt_Max->move(bt_Close->x() - 1 - bt_Max->width(), top(*bt_Max));
    bt_Max2->move(bt_Max->pos());
    bt_Min->move(m_minWindowMode ? bt_Max->x() : bt_Max->x() - 1 - bt_Min->width(), top(*bt_Min));
    bt_Skin->move(bt_Min->x() - 1 - bt_Skin->width(), top(*bt_Min));
    bt_SysMenu->move(bt_Skin->isVisibleTo(pl_Title) ? bt_Skin->x() - 1 - bt_SysMenu->width() : bt_Skin->x() - 20,
                     top(*bt_SysMenu));
    // Direct children alone, since the stored margin counts in pl_Title's own coordinates.
    // Children without the property give an invalid QVariant and stay put.
    for (QWidget* child : pl_Title->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant margin = child->property(kRightMarginProperty);
        if (margin.isValid()) child->move(m_placedWidth - margin.toInt(), child->y());
    }
    SizeCaption();
}

// The margin runs from the title's right edge to the widget's left edge: x 700 at a placed width
// of 1000 stores 300, and at 1200 the widget moves to 900. If the widget's x is changed later, it
// has to be anchored again or the next placement moves it back.
void TMainTitleBar::AnchorRight(QWidget& widget)
{
    widget.setProperty(kRightMarginProperty, m_placedWidth - widget.x());
}

void TMainTitleBar::AnchorCaption(int right)
{
    m_captionRightMargin = m_placedWidth - right;
    SizeCaption();
}

void TMainTitleBar::SizeCaption()
{
    const int left = img_Caption->x();
    // Unanchored, the caption picture spans the title between equal margins, so the caption centres on the window.
    const int right = m_captionRightMargin ? m_placedWidth - *m_captionRightMargin : m_placedWidth - left;
    // Unanchored at width 1000, the caption runs from 40 to 960 and is 920 wide; a title too
    // narrow for both margins gives width 0, not a negative one.
    const QSize caption(std::max(0, right - left), pl_Title->height() - 1);
    // An unchanged size ends here, so the owner isn't made to paint the same picture again.
    if (caption == img_Caption->size()) return;
    img_Caption->resize(caption);
    if (onCaptionResized) onCaptionResized();
}

void TMainTitleBar::WatchForDrag(QWidget& widget, bool doubleClickToggles)
{
    widget.installEventFilter(this);
    widget.setProperty("ts_doubleClickToggles", doubleClickToggles);
}

bool TMainTitleBar::eventFilter(QObject* watched, QEvent* event)
{
    // The resize isn't consumed, so the panel still handles it itself. It already has its new size
    // when the event arrives.
    if (watched == pl_Title && event->type() == QEvent::Resize) PlaceWindowButtons();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    const bool press = event->type() == QEvent::MouseButtonPress, doubleClick = event->type() == QEvent::MouseButtonDblClick;
    // The icon does nothing with the mouse, and nothing reaches the title through it.
    if (widget == img_AppIcon) return press || doubleClick;
    // Without mayDrag, or when it answers false, the press goes on to the widget as usual.
    if (press && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A move started here is the only one: the press goes no further to the title.
        if (mayDrag && mayDrag()) {
            StartTitleDrag(*widget);
            return true;
        }
    } else if (doubleClick && widget->property("ts_doubleClickToggles").toBool()) {
        if (onDoubleClick) onDoubleClick();
        return true;
    }
    return false;
}

} // namespace tradeshell
