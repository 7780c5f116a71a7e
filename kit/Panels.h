// The kit's panel unit: a container whose own colour (or picture) shows as a frame around what it
// holds, a panel that paints a gradient, single-pixel borders on chosen sides and rounded corners,
// and a caption strip that drags its window. A control's client area is its contentsRect(): a
// layout set on it places the children inside the frame or the borders.
#pragma once

#include "kit/Gradient.h"

#include <QFlags>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;

namespace tradeshell::kit {

enum class TSide : uint8_t { sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8 };
Q_DECLARE_FLAGS(TSides, TSide)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSides)
inline constexpr TSides kAllSides = TSides(TSide::sdLeft) | TSide::sdTop | TSide::sdRight | TSide::sdBottom;

enum class TRoundStyle : uint8_t { rtTop = 1, rtBottom = 2 };
Q_DECLARE_FLAGS(TRoundStyles, TRoundStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRoundStyles)

enum class TVisualStyle { vsClassic, vsGradient };

enum class TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// clBtnFace, clWindow and clWhite as the shell stores them.
inline constexpr uint32_t kColorBtnFace = 0xFF00000F;
inline constexpr uint32_t kColorWindow = 0xFF000005;
inline constexpr uint32_t kColorWhite = 0xFFFFFF;

// The kit colour of a widget: its Color property when it has one, else its palette's background.
uint32_t WidgetColor(const QWidget& widget);

// Lets the window manager move the widget's window with the mouse (the caption-drag command).
// False where the platform cannot (offscreen).
bool StartWindowDrag(QWidget& widget);

// A plain area that paints itself in Color (or stretches Picture over itself); its client area is
// moved in by FrameWidth on each of FrameSides, so the colour frames what is placed inside.
class TGxContainer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(tradeshell::kit::TSides FrameSides READ FrameSides WRITE SetFrameSides)
    Q_PROPERTY(int FrameWidth READ FrameWidth WRITE SetFrameWidth)
    Q_PROPERTY(QImage Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)

public:
    explicit TGxContainer(QWidget* parent = nullptr);

    TSides FrameSides() const { return m_frameSides; }
    void SetFrameSides(TSides sides);
    int FrameWidth() const { return m_frameWidth; }
    void SetFrameWidth(int width);
    const QImage& Picture() const { return m_picture; }
    void SetPicture(const QImage& picture);
    // The parent's colour while ParentColor is set; setting a colour clears ParentColor.
    uint32_t Color() const;
    void SetColor(uint32_t color);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool parentColor);

    // Called after the container has painted itself.
    std::function<void(TGxContainer& sender, QPainter& painter)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateClientArea();

    TSides m_frameSides = kAllSides;
    int m_frameWidth = 10;
    QImage m_picture;
    uint32_t m_color = kColorWindow;
    bool m_parentColor = true;
};

// The platform panel with the kit's painting: Flated or vsGradient paint flat, with BorderColor
// lines on BorderSides and RoundStyle corners; otherwise it paints bevels in Qt's style. The
// caption's colour is the palette's WindowText.
class TGxCustomPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(tradeshell::kit::TPanelBevel BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(tradeshell::kit::TPanelBevel BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
    Q_PROPERTY(bool FullRepaint READ FullRepaint WRITE SetFullRepaint)
    Q_PROPERTY(bool Locked READ Locked WRITE SetLocked)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(uint BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(tradeshell::kit::TSides BorderSides READ BorderSides WRITE SetBorderSides)
    Q_PROPERTY(bool Flated READ Flated WRITE SetFlated)
    Q_PROPERTY(tradeshell::kit::TRoundStyles RoundStyle READ RoundStyle WRITE SetRoundStyle)
    Q_PROPERTY(tradeshell::kit::TVisualStyle VisualStyle READ VisualStyle WRITE SetVisualStyle)
    Q_PROPERTY(uint GradientColorStart READ GradientColorStart WRITE SetGradientColorStart)
    Q_PROPERTY(uint GradientColorStop READ GradientColorStop WRITE SetGradientColorStop)
    Q_PROPERTY(tradeshell::kit::TGradientDirection GradientDirection READ GradientDirection WRITE SetGradientDirection)

public:
    // Takes the parent's colour; the font follows the parent as Qt fonts do.
    explicit TGxCustomPanel(QWidget* parent = nullptr);

    // Horizontal placement of the caption: Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    TPanelBevel BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TPanelBevel bevel);
    TPanelBevel BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TPanelBevel bevel);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    uint32_t Color() const { return m_color; }
    void SetColor(uint32_t color);
    bool FullRepaint() const { return m_fullRepaint; }
    void SetFullRepaint(bool fullRepaint);
    // Kept for form descriptions (in-place activation); it changes nothing here.
    bool Locked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    uint32_t BorderColor() const { return m_borderColor; }
    void SetBorderColor(uint32_t color);
    TSides BorderSides() const { return m_borderSides; }
    void SetBorderSides(TSides sides);
    bool Flated() const { return m_flated; }
    // True also turns the panel white.
    void SetFlated(bool flated);
    TRoundStyles RoundStyle() const { return m_roundStyle; }
    void SetRoundStyle(TRoundStyles style);
    TVisualStyle VisualStyle() const { return m_visualStyle; }
    void SetVisualStyle(TVisualStyle style);
    uint32_t GradientColorStart() const { return m_gradientStart; }
    void SetGradientColorStart(uint32_t color);
    uint32_t GradientColorStop() const { return m_gradientStop; }
    void SetGradientColorStop(uint32_t color);
    TGradientDirection GradientDirection() const { return m_gradientDirection; }
    void SetGradientDirection(TGradientDirection direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int BevelPixels() const;
    void UpdateClientArea();
    void UpdateResizeRepaint();
    void RepaintWithTransparentChildren();
    void PaintClassic(QPainter& painter);
    void PaintFlat(QPainter& painter);
    void PaintCorners(QPainter& painter, const QRect& area);
    void DrawCaption(QPainter& painter, const QRect& area, const QColor& color);

    Qt::Alignment m_alignment = Qt::AlignHCenter;
    TPanelBevel m_bevelInner = TPanelBevel::bvNone;
    TPanelBevel m_bevelOuter = TPanelBevel::bvRaised;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    QString m_caption;
    uint32_t m_color = kColorBtnFace;
    bool m_fullRepaint = true;
    bool m_locked = false;
    int m_tag = 0;
    uint32_t m_borderColor = 0xC68A52;
    TSides m_borderSides = kAllSides;
    bool m_flated = false;
    TRoundStyles m_roundStyle;
    TVisualStyle m_visualStyle = TVisualStyle::vsClassic;
    uint32_t m_gradientStart = 0xFFFFFF;
    uint32_t m_gradientStop = 0xFFE3BD;
    TGradientDirection m_gradientDirection = TGradientDirection::gdHorizontalEnd;
};

class TGxPanel : public TGxCustomPanel {
    Q_OBJECT

public:
    explicit TGxPanel(QWidget* parent = nullptr);
};

// A caption strip that drags its window: left-aligned white caption, no bevel, no border, tag 99.
// It fills its parent's client area and follows it; a parent with a layout places it itself.
class TGxMovePanel : public TGxCustomPanel {
    Q_OBJECT

public:
    explicit TGxMovePanel(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillParent();
};

} // namespace tradeshell::kit
