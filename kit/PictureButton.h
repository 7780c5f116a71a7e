// The kit's picture button: an up, a hot and a down picture under a one-line caption. Pictures can
// be nine-slice stretched to the button, and one colour of them can show as transparent. Buttons
// of one parent that share a GroupIndex other than 0 act as a radio group: one of them is down.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;

namespace tradeshell::kit {

// The image with every pixel of the colour (0x00BBGGRR) made fully transparent.
QImage MakeColorTransparent(const QImage& image, uint32_t color);

// Draws source's sourceRect into target: the `corner` pixels square at each corner are copied,
// the edges and the centre stretched. A corner larger than half the target shrinks to fit; a
// corner of 0 stretches the whole picture.
void DrawNineSlice(QPainter& painter, const QRect& target, const QPixmap& source, const QRect& sourceRect, int corner);

class TGxPictureButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(uint TextColor READ TextColor WRITE SetTextColor)
    Q_PROPERTY(uint HotTextColor READ HotTextColor WRITE SetHotTextColor)
    Q_PROPERTY(bool HotBold READ HotBold WRITE SetHotBold)
    Q_PROPERTY(uint TransparentColor READ TransparentColor WRITE SetTransparentColor)
    Q_PROPERTY(int SliceCorner READ SliceCorner WRITE SetSliceCorner)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool Hot READ Hot)
    Q_PROPERTY(bool ShowFocusRect READ ShowFocusRect WRITE SetShowFocusRect)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    explicit TGxPictureButton(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    // The caption's colour (0x00BBGGRR), the palette's ButtonText.
    uint32_t TextColor() const;
    void SetTextColor(uint32_t color);
    // The caption's colour under the mouse; clNone keeps TextColor.
    uint32_t HotTextColor() const { return m_hotTextColor; }
    void SetHotTextColor(uint32_t color);
    bool HotBold() const { return m_hotBold; }
    void SetHotBold(bool bold);
    // Applied to pictures given after it is set; clNone (the default) keeps every colour.
    uint32_t TransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(uint32_t color) { m_transparentColor = color; }
    // 0: a picture is drawn at its own size at the top left; more: nine-slice stretched to the
    // button with corners of that many pixels.
    int SliceCorner() const { return m_sliceCorner; }
    void SetSliceCorner(int corner);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    // Only a button of a group stays down; putting one down puts the rest of its group up.
    bool Down() const { return isChecked(); }
    void SetDown(bool down);
    bool Hot() const { return m_underMouse && isEnabled(); }
    bool ShowFocusRect() const { return m_showFocusRect; }
    void SetShowFocusRect(bool show);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // An empty picture leaves the state drawn with the up picture.
    void SetPictures(const QImage& up, const QImage& hot, const QImage& down);
    const QPixmap& UpPicture() const { return m_upPicture; }
    const QPixmap& HotPicture() const { return m_hotPicture; }
    const QPixmap& DownPicture() const { return m_downPicture; }
    // A strip of three equal frames side by side: up, hot, down. False, with the pictures as they
    // were, when the file is missing or is no picture at least three pixels wide.
    bool LoadStrip(const QString& path);
    // One file per state; a file that is missing or unreadable leaves that picture empty.
    void LoadPictures(const QString& upPath, const QString& hotPath, const QString& downPath);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override;

private:
    void SetPicture(QPixmap& target, const QImage& image);
    void ReleaseGroup();

    uint32_t m_hotTextColor;
    bool m_hotBold = false;
    uint32_t m_transparentColor;
    int m_sliceCorner = 0;
    int m_groupIndex = 0;
    bool m_underMouse = false;
    bool m_showFocusRect = true;
    int m_tag = 0;
    QPixmap m_upPicture, m_hotPicture, m_downPicture;
};

} // namespace tradeshell::kit
