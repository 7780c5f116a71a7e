// The key image of the soft keyboard: a glyph of NumGlyphs frames side by side (normal, hot, down,
// disabled) under a key's two texts. The current text is UpperStr while Shift is down, or, for a
// key whose ShiftIsUpper is false, also while Caps Lock is down; otherwise LowerStr.
#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace tradeshell::kit {

enum class TKeyState { ksUp, ksDown };

// dcnOne draws the current text centred; dcnTwo draws it in Font and the other text, small and
// apart from it at the top right, in TinyFont.
enum class TDrawCharNum { dcnOne, dcnTwo };

class TRbMoreImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QImage Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(int LimitWidth READ LimitWidth WRITE SetLimitWidth)
    Q_PROPERTY(QFont TinyFont READ TinyFont WRITE SetTinyFont)
    Q_PROPERTY(uint TinyTextColor READ TinyTextColor WRITE SetTinyTextColor)
    Q_PROPERTY(QString LowerStr READ LowerStr WRITE SetLowerStr)
    Q_PROPERTY(QString UpperStr READ UpperStr WRITE SetUpperStr)
    Q_PROPERTY(tradeshell::kit::TKeyState ShiftState READ ShiftState WRITE SetShiftState)
    Q_PROPERTY(tradeshell::kit::TKeyState CapsLockState READ CapsLockState WRITE SetCapsLockState)
    Q_PROPERTY(bool ShiftIsUpper READ ShiftIsUpper WRITE SetShiftIsUpper)
    Q_PROPERTY(tradeshell::kit::TDrawCharNum DrawCharNum READ DrawCharNum WRITE SetDrawCharNum)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QString CurrentText READ CurrentText)

public:
    explicit TRbMoreImage(QWidget* parent = nullptr);

    QImage Glyph() const { return m_glyph.toImage(); }
    void SetGlyph(const QImage& glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);
    // Stretch the frame over the key, with corners of LimitWidth pixels kept as they are.
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool stretch);
    int LimitWidth() const { return m_limitWidth; }
    void SetLimitWidth(int width);
    // The main text uses the widget's font and the palette's WindowText.
    const QFont& TinyFont() const { return m_tinyFont; }
    void SetTinyFont(const QFont& font);
    uint32_t TinyTextColor() const { return m_tinyTextColor; }
    void SetTinyTextColor(uint32_t color);
    const QString& LowerStr() const { return m_lower; }
    void SetLowerStr(const QString& text);
    const QString& UpperStr() const { return m_upper; }
    void SetUpperStr(const QString& text);
    // Changing a state repaints the key only when its current text changes.
    TKeyState ShiftState() const { return m_shift; }
    void SetShiftState(TKeyState state);
    TKeyState CapsLockState() const { return m_capsLock; }
    void SetCapsLockState(TKeyState state);
    bool ShiftIsUpper() const { return m_shiftIsUpper; }
    void SetShiftIsUpper(bool shiftIsUpper);
    TDrawCharNum DrawCharNum() const { return m_drawCharNum; }
    void SetDrawCharNum(TDrawCharNum mode);
    bool Down() const { return m_down; }
    void SetDown(bool down);
    // Not transparent: the key's background is filled with the palette's Window colour first.
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);

    QString CurrentText() const;
    QString OtherText() const;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool ShowsUpper() const;
    int FrameIndex() const;
    void ChangeState(TKeyState& state, TKeyState value);

    QPixmap m_glyph;
    int m_numGlyphs = 1;
    bool m_stretch = false;
    int m_limitWidth = 0;
    QFont m_tinyFont;
    uint32_t m_tinyTextColor = 0x808080;
    QString m_lower, m_upper;
    TKeyState m_shift = TKeyState::ksUp;
    TKeyState m_capsLock = TKeyState::ksUp;
    bool m_shiftIsUpper = false;
    TDrawCharNum m_drawCharNum = TDrawCharNum::dcnOne;
    bool m_down = false;
    bool m_transparent = false;
    bool m_hot = false;
    bool m_pressed = false;
};

} // namespace tradeshell::kit
