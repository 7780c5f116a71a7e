// TGxHTMLLabel: the kit's label for a markup caption (the message window's text, the wait window's
// tip, the main window's error line). The caption is drawn with the kit renderer from the label's
// left-top corner, moved down for a centre or bottom layout; Spacing is the gap between its lines.
// Measuring (auto-size, vertical layout) uses the caption without its tags, each "<BR>" a line
// break. Alignment only steers measuring and which edge auto-size keeps in place: the markup itself
// is always drawn from the left.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <string>

class QFontMetrics;

namespace tradeshell::kit {

class TGxHTMLLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Blinking READ Blinking WRITE SetBlinking)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(TTextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)

public:
    enum class TTextLayout { Top, Center, Bottom };
    Q_ENUM(TTextLayout)

    explicit TGxHTMLLabel(QWidget* parent = nullptr);

    // The markup text as given.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    // While set, only the background is drawn.
    bool Blinking() const { return m_blinking; }
    void SetBlinking(bool blinking);

    // Pixels between lines; auto-size adds them once for every line break of the caption, and
    // holds the height it reaches to 0 .. QWIDGETSIZE_MAX (16 777 215, the most a widget takes).
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);

    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);

    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout layout);

    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);

    // Transparent: the background is not filled and whatever lies below shows through.
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);

    // The background; the palette's window colour, inherited from the parent until set.
    QColor Color() const;
    void SetColor(const QColor& color);

    // The colour the caption starts in (the palette's window-text colour).
    QColor FontColor() const;
    void SetFontColor(const QColor& color);

    // The caption without its tags, "<BR>" as CR LF: the text that is measured.
    QString GetLabelText() const { return m_labelText; }

    // With AutoSize on, fits the bounds to the measured caption: its width, and its height plus
    // Spacing for each CR in it. With right alignment the right edge stays where it was.
    void AdjustBounds();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The label text measured as the platform's label measures it: tabs expanded, wrapped at
    // blanks and CJK characters within width when WordWrap is on.
    QSize MeasureLabelText(const QFontMetrics& metrics, int width) const;
    QSize AutoSizeFor(const QFontMetrics& metrics) const;

    QString m_caption;
    std::string m_captionUtf8; // what the renderer reads
    QString m_labelText;
    bool m_blinking = false;
    int m_spacing = 4;
    bool m_autoSize = true;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    TTextLayout m_layout = TTextLayout::Top;
    bool m_wordWrap = false;
    bool m_transparent = false;
};

} // namespace tradeshell::kit
