/*
 * Builds the lock window and decides when it may close. The constructor sets up a fixed design
 * look, then lets the background picture, LockUI.xml and the default button pictures change it in
 * that order, each later step relying on what the earlier one left. Enter in the edit and the
 * unlock button both lead to bt_LockClick, which compares digests and accepts the dialog on a
 * match. The exit button asks first and then ends the process; Escape alone does nothing.
 */
#include "LockWindow.h"

#include "KeyboardGrab.h"
#include "LockKeyFilter.h"
#include "LockState.h"
#include "LockUiFile.h"
#include "SoftKeyboard.h"
#include "kit/Colors.h"
#include "kit/Fonts.h"
#include "kit/PictureButton.h"
#include "messages/MessageBoxes.h"
#include "startup/DataProvider.h"
#include "startup/DebugSink.h"
#include "startup/WayOut.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/FontSpec.h"
#include "text/Md5.h"

#include <tradeshell/services.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace tradeshell {

namespace {

constexpr int kButtonSliceCorner = 4;

// The background: pressing on it drags the window.
class TLockBackground final : public QLabel {
public:
    explicit TLockBackground(QWidget* parent) : QLabel(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
        // windowHandle() is null until the native window exists. The move itself is left to the
        // window system, so no mouse moves are tracked here.
        if (QWindow* window = this->window()->windowHandle()) window->startSystemMove();
    }
};

kit::TGxPictureButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left)
{
    auto* button = new kit::TGxPictureButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->SetCaption(QString::fromUtf8(caption));
    button->setGeometry(left, 153, 70, 25);
    button->SetSliceCorner(kButtonSliceCorner);
    button->SetShowFocusRect(false);
    return button;
}

// A font specification text applied to a widget; an empty or unreadable one changes nothing.
void ApplyFontText(QWidget* widget, const std::string& spec)
{
    if (!widget || spec.empty()) return;
    TFontDescription font;
    // The font is applied only if the whole text could be read, so a bad specification leaves the
    // widget's font as it was.
    if (ApplyFontSpec(spec, font)) kit::ApplyFontDescription(*widget, font);
}

} // namespace

// ---- TLockPasswordEdit ---------------------------------------------------------------------------

TLockPasswordEdit::TLockPasswordEdit(QWidget* parent) : kit::TGxButtonEdit(parent)
{
    // The drawn caption depends on the text being empty, so each change of text asks for a
    // repaint; the focus handlers below do the same for the other condition that changes at run
    // time.
    connect(this, &QLineEdit::textChanged, this, [this] { update(); });
}

bool TLockPasswordEdit::PlaceholderShown() const { return !hasFocus() && text().isEmpty() && !ShowCaption(); }

void TLockPasswordEdit::paintEvent(QPaintEvent* event)
{
    // The base class paints first, as the caption has to lie on top of the edit's own drawing.
    kit::TGxButtonEdit::paintEvent(event);
    if (!PlaceholderShown()) return;
    QPainter painter(this);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(kit::PointsToPixels(10));
    painter.setFont(font);
    painter.setPen(kit::ToQColor(kPlaceholderColor));
    painter.drawText(rect().adjusted(0, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Caption());
}

void TLockPasswordEdit::focusInEvent(QFocusEvent* event)
{
    kit::TGxButtonEdit::focusInEvent(event);
    update();
}

void TLockPasswordEdit::focusOutEvent(QFocusEvent* event)
{
    kit::TGxButtonEdit::focusOutEvent(event);
    update();
}

// ---- TfrmLockScreen -------------------------------------------------------------------------------

TfrmLockScreen::TfrmLockScreen(TLockScreenSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ImgBack(new TLockBackground(this)),
      ed_PassWord(new TLockPasswordEdit(this)),
      bt_Lock(MakeButton(this, "bt_Lock", "解锁", 136)),
      bt_Exit(MakeButton(this, "bt_Exit", "退出系统", 270)),
      m_setup(std::move(setup)),
      m_keyFilter(new TLockKeyFilter(this)),
      m_grab(new TKeyboardGrab(*this))
{
    setObjectName(QStringLiteral("frmLockScreen"));
    setWindowTitle(QStringLiteral("锁屏"));
    resize(kDesignWidth, kDesignHeight);

    ImgBack->setObjectName(QStringLiteral("ImgBack"));
    ImgBack->lower();

    ed_PassWord->setObjectName(QStringLiteral("ed_PassWord"));
    ed_PassWord->setGeometry(126, 98, 230, 20);
    ed_PassWord->SetCaption(QStringLiteral("解锁密码"));
    ed_PassWord->setEchoMode(QLineEdit::Password);
    ed_PassWord->setMaxLength(15);
    ed_PassWord->SetFrameColor(0x000000);
    ed_PassWord->SetTransparent(true);
    QFont passwordFont(QStringLiteral("Wingdings"));
    passwordFont.setPixelSize(16);
    ed_PassWord->setFont(passwordFont);

    connect(bt_Lock, &QAbstractButton::clicked, this, &TfrmLockScreen::bt_LockClick);
    connect(bt_Exit, &QAbstractButton::clicked, this, &TfrmLockScreen::bt_ExitClick);
    connect(ed_PassWord, &QLineEdit::returnPressed, this, &TfrmLockScreen::bt_LockClick);
    connect(ed_PassWord, &kit::TGxButtonEdit::ButtonClick, this, &TfrmLockScreen::ed_PassWordButtonClick);

    // Comes before LockUI.xml is applied and may resize the window to the picture. The edit and
    // the buttons keep their design positions unless LockUI.xml moves them.
    LoadBackground();
    TLockUi ui;
    std::string error;
    if (ReadLockUi(m_setup.programDir + "LockUI.xml", ui, &error))
        ApplyLockUi(ui);
    else if (!error.empty() && DebugSinkEnabled())
        DebugOutput("lock screen: LockUI.xml is no readable XML, the design look stays: " + error);
    // Only after ApplyLockUi is it known whether the file named a picture, so the default goes in
    // here and does not overwrite one it chose.
    if (!m_lockPictureFromFile) LoadButtonPicture(*bt_Lock, "Login_Btn.png");
    if (!m_exitPictureFromFile) LoadButtonPicture(*bt_Exit, "Login_Btn.png");
    ed_PassWord->SetFrameColor(m_setup.skin ? m_setup.skin->GetColor("login.edit.frame", 0x000000) : 0x000000);
    ImgBack->setGeometry(rect()); // a window not shown yet gets no resize event
    ed_PassWord->setFocus();
}

// The controls and the key filter are children of the window and are deleted with it; the filter
// then takes itself off the application.
TfrmLockScreen::~TfrmLockScreen() = default;

QString TfrmLockScreen::ResourcePath(const std::string& file) const
{
    return QString::fromStdString(m_setup.programDir + "Resource/" + file);
}

void TfrmLockScreen::LoadBackground()
{
    QString path = ResourcePath("Lock_bk.jpg");
    // The login picture stands in only when Lock_bk.jpg does not exist. A Lock_bk.jpg that is
    // there but cannot be read as a picture ends in the null test below, without a second try.
    if (!QFileInfo::exists(path)) path = ResourcePath("Login_bk.jpg");
    if (!QFileInfo::exists(path)) return;
    QPixmap picture(path);
    if (picture.isNull()) return; // not a picture: the design look stays
    ImgBack->setPixmap(picture);
    resize(picture.width(), picture.height());
}

void TfrmLockScreen::LoadButtonPicture(kit::TGxPictureButton& button, const std::string& file)
{
    const QString path = ResourcePath(file);
    if (button.LoadStrip(path)) return;
    // Narrower than a strip of three: one picture for every state.
    const QImage picture(path);
    // The two empty images leave the other states without a picture of their own. A file that
    // cannot be read changes nothing on the button.
    if (!picture.isNull()) button.SetPictures(picture, {}, {});
}

void TfrmLockScreen::ApplyLockUi(const TLockUi& ui)
{
    // Without a password element the edit keeps its design caption, fonts and place. With one, all
    // of its values apply, so an element that leaves out Width and Height gives the edit a size of
    // 0 by 0.
    if (ui.password.present) {
        const TLockUiEdit& edit = ui.password;
        ed_PassWord->SetCaption(QString::fromStdString(edit.caption));
        // With the caption label on, PlaceholderShown is false and the caption is not drawn inside
        // the edit as well.
        ed_PassWord->SetShowCaption(edit.showCaption);
        ApplyFontText(ed_PassWord->CaptionLabel(), edit.captionFont);
        ApplyFontText(ed_PassWord, edit.font);
        ed_PassWord->setGeometry(edit.left, edit.top, edit.width, edit.height);
    }
    auto applyButton = [this](const TLockUiButton& from, kit::TGxPictureButton& button, bool& pictureFromFile) {
        if (!from.present) return;
        button.SetCaption(QString::fromStdString(from.caption));
        ApplyFontText(&button, from.captionFont);
        button.setGeometry(from.left, from.top, from.width, from.height);
        button.setVisible(from.visible);
        // A blank name leaves the flag false, and the constructor then loads "Login_Btn.png" for
        // this button.
        if (TrimControls(from.image).empty()) return;
        // Set before the load and whatever its outcome: a named file that cannot be loaded does
        // not bring the default picture back.
        pictureFromFile = true;
        LoadButtonPicture(button, from.image);
    };
    applyButton(ui.lock, *bt_Lock, m_lockPictureFromFile);
    applyButton(ui.exit, *bt_Exit, m_exitPictureFromFile);
}

// Qt's text is UTF-8 after toStdString, but the digest is taken over GB18030 bytes, so both
// conversions are needed for a password with Chinese characters to match. For plain ASCII the
// bytes are the same in either encoding.
std::string TfrmLockScreen::PasswordDigest(const QString& text) { return Md5UpperHex(Utf8ToGb18030(text.toStdString())); }

bool TfrmLockScreen::CheckPassword(const QString& text) const
{
    // Without this test an empty edit would be hashed and compared like any other text, and a
    // missing data store would be dereferenced.
    if (text.isEmpty() || !m_setup.data) return false;
    return PasswordDigest(text) == m_setup.data->GetString("Trade.Password");
}

void TfrmLockScreen::bt_LockClick()
{
    if (CheckPassword(ed_PassWord->text())) {
        // Emits accepted, on which TModuleLockScreen::Lock ends the lock state and lets exec
        // return.
        accept();
        return;
    }
    {
        // Boxes hold back while the screen is locked, and this one is shown before any unlock can
        // come, so it must be marked as the lock's own. The block ends the mark as soon as the box
        // is closed.
        TLockState::TOwnBox own;
        ShowError(kWrongPasswordText);
    }
    ed_PassWord->clear();
    ed_PassWord->setFocus();
}

void TfrmLockScreen::bt_ExitClick()
{
    int32_t answer = 0;
    {
        TLockState::TOwnBox own;
        answer = Confirm(kExitQuestion, 0);
    }
    // Only the answer 1 leaves; with any other the window stays up and the screen stays locked.
    if (answer == 1) LeaveProcess("lock screen: exit confirmed", 0);
}

void TfrmLockScreen::ed_PassWordButtonClick() { Tfrm_KeyBoard::ShowSoftKeyboard(ed_PassWord, m_setup.skin); }

void TfrmLockScreen::keyPressEvent(QKeyEvent* event)
{
    // No cancel button: Escape must not reject the window, which would end the process.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmLockScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred anew at each show, within the area that panels leave free. On a free area of 1920 by
    // 1040 at the origin the centre is (959, 519), so the design size of 473 by 269 puts the
    // corner at (723, 385).
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    m_grab->Start();
}

void TfrmLockScreen::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The background is not in a layout, so it has to be stretched to the window by hand at each
    // change of size.
    ImgBack->setGeometry(rect());
}

} // namespace tradeshell
