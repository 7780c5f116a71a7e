/*
 * Shows small notices that stack up from the bottom right corner of the screen, each a window that
 * frees itself. ShowPopup creates, fills and shows a notice; its first show event finds a place
 * from the count of open notices and slides it in. The timer, the close picture and the detail
 * link all lead to the close event, which gives up the place, rolls the window away and then
 * deletes it. The text is given directly or looked up by id in Message.ini.
 */
#include "MessageWindow.h"

#include "kit/HTMLLabel.h"
#include "kit/Panels.h"
#include "startup/DataProvider.h"
#include "text/IniFile.h"

#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tradeshell {

namespace {

// Notices placed on screen and not yet closing. PlaceOnScreen adds one, and either closeEvent or
// the destructor takes it back, never both.
int32_t g_openCount = 0;

const QColor kFrameBlue(77, 140, 196);

// The casts matter: bytes of UTF-8 text from 0x80 up are negative where char is signed and would
// be cut off as blanks. The result points into the caller's text.
std::string_view TrimmedView(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

QString ToQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// An empty picture of the given size in device-independent pixels at the window's ratio.
QImage Canvas(int width, int height, qreal ratio)
{
    QImage image(int(std::ceil(width * ratio)), int(std::ceil(height * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QPixmap BackgroundPicture(qreal ratio)
{
    QImage image = Canvas(TfrmMessage::kClientWidth, TfrmMessage::kClientHeight, ratio);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, 0, TfrmMessage::kClientHeight);
    ground.setColorAt(0, Qt::white);
    ground.setColorAt(1, QColor(236, 243, 250));
    painter.fillRect(QRect(0, 0, TfrmMessage::kClientWidth, TfrmMessage::kClientHeight), ground);
    painter.setPen(kFrameBlue);
    // The half pixel puts the one-pixel pen on pixel centres, so at ratio 1 the frame fills just
    // the outermost pixels.
    painter.drawRect(QRectF(0.5, 0.5, TfrmMessage::kClientWidth - 1, TfrmMessage::kClientHeight - 1));
    return QPixmap::fromImage(image);
}

constexpr int kTopHeight = 46;

QPixmap TopPicture(qreal ratio)
{
    QImage image = Canvas(TfrmMessage::kClientWidth, kTopHeight, ratio);
    QPainter painter(&image);
    QLinearGradient band(0, 0, 0, kTopHeight);
    band.setColorAt(0, QColor(214, 231, 249));
    band.setColorAt(1, QColor(244, 249, 255));
    painter.fillRect(QRect(0, 0, TfrmMessage::kClientWidth, kTopHeight), band);
    painter.setPen(kFrameBlue);
    // This height is not reduced by 1: the lower edge falls at 46.5, outside the picture, and the
    // paler line drawn next closes the band.
    painter.drawRect(QRectF(0.5, 0.5, TfrmMessage::kClientWidth - 1, kTopHeight));
    painter.setPen(QColor(190, 212, 235));
    painter.drawLine(QPointF(1, kTopHeight - 0.5), QPointF(TfrmMessage::kClientWidth - 1, kTopHeight - 0.5));
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(30, 80, 140));
    painter.drawText(QRect(14, 0, 200, kTopHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("消息提示"));
    return QPixmap::fromImage(image);
}

constexpr int kCloseSize = 16;

QPixmap ClosePicture(qreal ratio)
{
    QImage image = Canvas(kCloseSize, kCloseSize, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(110, 120, 135), 1.8);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QPixmap::fromImage(image);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(bounds);
    return label;
}

QLabel* MakePicture(QWidget* parent, const char* name, const QRect& bounds, const QPixmap& picture)
{
    QLabel* label = MakeLabel(parent, name, bounds);
    label->setPixmap(picture);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

kit::TGxHTMLLabel* MakeHint(QWidget* parent)
{
    auto* hint = new kit::TGxHTMLLabel(parent);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->SetAutoSize(false);
    hint->SetWordWrap(true);
    hint->SetTransparent(true);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    hint->setFont(font);
    hint->setGeometry(108, 56, 309, 137);
    return hint;
}

QLabel* MakeMoreLink(QWidget* parent)
{
    QLabel* more = MakeLabel(parent, "lblMore", QRect(358, 198, 56, 16));
    more->setText(QStringLiteral("详细>>"));
    QFont font = more->font();
    font.setUnderline(true);
    more->setFont(font);
    QPalette palette = more->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    more->setPalette(palette);
    more->setCursor(Qt::PointingHandCursor);
    more->hide();
    return more;
}

QTimer* MakeShowTimer(QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QStringLiteral("TimerShow"));
    timer->setInterval(TfrmMessage::kShowMs);
    return timer;
}

// The event's type is tested before the cast, so the type passed in must be that of a mouse button
// event.
bool IsLeftClick(QEvent* event, QEvent::Type type)
{
    return event->type() == type && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

} // namespace

// Siblings created later lie on top, so the background has to be made before the band, and the
// band before the labels on it. programDir needs its trailing separator, since file names are
// appended directly.
TfrmMessage::TfrmMessage(std::string programDir, const TDataProvider* data)
    // Not stacked by the window manager: it keeps a borderless window of the screen's size, as the
    // main window is, above its stay-on-top windows, and the notice would open behind it.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      Image2(MakePicture(this, "Image2", QRect(0, 0, kClientWidth, kClientHeight), BackgroundPicture(devicePixelRatioF()))),
      Image1(MakePicture(this, "Image1", QRect(0, 0, kClientWidth, kTopHeight), TopPicture(devicePixelRatioF()))),
      lblTitle(MakeLabel(this, "lblTitle", QRect(14, 14, 180, 18))),
      pnlTitle(MakeLabel(this, "pnlTitle", QRect(186, 14, 200, 18))),
      imgClose(MakePicture(this, "imgClose", QRect(397, 15, kCloseSize, kCloseSize), ClosePicture(devicePixelRatioF()))),
      ImgInfo(MakeLabel(this, "ImgInfo", QRect(0, 56, 108, 91))),
      lblHint(MakeHint(this)),
      lblMore(MakeMoreLink(this)),
      TimerShow(MakeShowTimer(this)),
      m_programDir(std::move(programDir)),
      m_messages(std::make_unique<TIniFile>(m_programDir + "Message.ini"))
{
    setObjectName(QStringLiteral("frmMessage"));
    setWindowTitle(QStringLiteral("消息提示"));
    setFixedSize(kClientWidth, kClientHeight);
    // A notice must not take the keyboard from the window the user types in.
    setAttribute(Qt::WA_ShowWithoutActivating);

    lblTitle->setText(QStringLiteral("系统提示"));
    // The visible heading is part of Image1's picture; this label only keeps the text that Title()
    // returns.
    lblTitle->hide();
    pnlTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette grey = pnlTitle->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    pnlTitle->setPalette(grey);
    if (data) pnlTitle->setText(ToQString(data->GetString("Trade.TraderID")));
    ImgInfo->setScaledContents(true);

    // Labels have no click signal, so the filter handles their mouse events. pnlTitle lies over
    // Image1 and is watched too, or a press on it would not drag the window.
    for (QWidget* watched : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(pnlTitle),
                             static_cast<QWidget*>(imgClose), static_cast<QWidget*>(lblMore)})
        watched->installEventFilter(this);
    connect(TimerShow, &QTimer::timeout, this, &QWidget::close);
}

TfrmMessage::~TfrmMessage()
{
    // For a notice destroyed without being closed; closeEvent has already taken back the count of
    // a closing one.
    if (m_counted && !m_closing) --g_openCount;
}

// The pointer returned is not for the caller to delete, and it dangles once the notice has closed
// and rolled away.
TfrmMessage* TfrmMessage::ShowPopup(const std::string& programDir, const TDataProvider* data, std::string_view text,
                                    std::string_view title, bool stay, TPopupDetailAction detail)
{
    auto* notice = new TfrmMessage(programDir, data);
    notice->Fill(text, title, stay, std::move(detail));
    notice->show();
    return notice;
}

int32_t TfrmMessage::OpenCount() { return g_openCount; }

void TfrmMessage::Fill(std::string_view text, std::string_view title, bool stay, TPopupDetailAction detail)
{
    if (!stay) TimerShow->start();
    SetTitle(title);
    SetDetailAction(std::move(detail));
    // "#msg 12" looks up the id 12, while a bare "#Msg" is shown as it stands, hence the test for
    // more than 4 bytes.
    if (text.size() > 4 && StartsWithNoCase(text, "#Msg")) {
        LoadText(TrimmedView(text.substr(4)));
        return;
    }
    std::string_view shown = text;
    if (text.size() > 5 && StartsWithNoCase(text, "#MORE")) {
        // The empty lambda set below still counts as an action, so the link shows; it also
        // replaces an action passed in.
        shown = TrimmedView(text.substr(5));
        // The link then only closes the notice.
        SetDetailAction([] {});
    }
    lblHint->SetCaption(ToQString(shown));
}

QString TfrmMessage::Title() const { return lblTitle->text(); }

QString TfrmMessage::Hint() const { return lblHint->Caption(); }

void TfrmMessage::SetTitle(std::string_view title)
{
    if (!TrimmedView(title).empty()) lblTitle->setText(ToQString(title));
}

void TfrmMessage::SetDetailAction(TPopupDetailAction detail)
{
    m_detail = std::move(detail);
    lblMore->setVisible(static_cast<bool>(m_detail));
}

void TfrmMessage::LoadText(std::string_view id)
{
    const std::string key(id);
    // The present title goes in as the fallback, which is why Fill sets the caller's title first.
    SetTitle(m_messages->ReadString("Title", key, Title().toStdString()));
    lblHint->SetCaption(ToQString(m_messages->ReadString("TEXT", key, "")));
    const std::string resourceDir = m_programDir + "Resource/";
    std::error_code ignored;
    // With an error_code these calls report failure instead of throwing; a folder that cannot be
    // made only means a notice without a picture.
    std::filesystem::create_directories(resourceDir, ignored);
    const std::string picture = m_messages->ReadString("RES", key, "");
    if (picture.empty() || !std::filesystem::is_regular_file(resourceDir + picture, ignored)) return;
    QPixmap image(ToQString(resourceDir + picture));
    if (!image.isNull()) ImgInfo->setPixmap(image);
}

void TfrmMessage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Hiding and showing again must neither count the notice twice nor move it.
    if (m_counted || m_closing) return;
    PlaceOnScreen();
    Animate(true);
}

void TfrmMessage::PlaceOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, kClientWidth, kClientHeight);
    int left = area.x() + area.width() - width();
    int top = area.y() + area.height() - height();
    // Up to three notices stack whole; beyond that each one only peeks out above the last.
    const int open = g_openCount;
    // The count is read before this notice is added: with 2 open it goes two heights above the
    // corner place, with 5 open five times kStackStep above it.
    if (open >= 1 && open <= 3)
        top -= open * height();
    else if (open > 3)
        top -= open * kStackStep;
    move(left, top);
    ++g_openCount;
    m_counted = true;
}

void TfrmMessage::closeEvent(QCloseEvent* event)
{
    // The window stays until it has rolled away, then frees itself.
    event->ignore();
    if (m_closing) return;
    m_closing = true;
    // Given back at once, so a notice opened during the roll-away can take the place.
    if (m_counted) --g_openCount;
    TimerShow->stop();
    if (!isVisible()) {
        deleteLater();
        return;
    }
    Animate(false);
}

void TfrmMessage::Animate(bool slideIn)
{
    // Closing may begin while the notice still slides in; the first animation is removed so that
    // the two do not set the mask in turns.
    if (m_slide) m_slide->stop();
    delete m_slide;
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    m_slide->setStartValue(slideIn ? 0 : height());
    m_slide->setEndValue(slideIn ? height() : 0);
    // The visible part grows from the bottom edge upwards, and rolls back down on close.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // With height 200 and value 50 the mask is the bottom 50 rows, from 150 down. At least one
        // row stays, so the region is never empty.
        const int shown = std::max(1, value.toInt());
        setMask(QRect(0, height() - shown, width(), shown));
    });
    // deleteLater, not delete, because the signal comes from m_slide, a child of this window,
    // which would be destroyed while still emitting.
    connect(m_slide, &QVariantAnimation::finished, this, [this, slideIn] {
        if (slideIn)
            clearMask();
        else
            deleteLater();
    });
    m_slide->start();
}

void TfrmMessage::RunDetail()
{
    // The action is copied and run last, since it may keep an event loop going long enough for the
    // closed notice to be deleted; nothing after it touches the window.
    TPopupDetailAction detail = m_detail;
    close();
    if (detail) detail();
}

bool TfrmMessage::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Image1 || watched == pnlTitle) && IsLeftClick(event, QEvent::MouseButtonPress)) {
        kit::StartWindowDrag(*this);
        return true;
    }
    if (watched == imgClose && IsLeftClick(event, QEvent::MouseButtonRelease)) {
        close();
        return true;
    }
    if (watched == lblMore && IsLeftClick(event, QEvent::MouseButtonRelease)) {
        RunDetail();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tradeshell
