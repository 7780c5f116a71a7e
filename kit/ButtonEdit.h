// An edit with a button at its right end and a caption label at its left, outside the edit (in
// the edit's parent, following the edit when it moves). The frame is a single line in FrameColor;
// a transparent edit shows its parent's background behind the text.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <cstdint>

class QToolButton;

namespace tradeshell::kit {

class TGxButtonEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool ShowCaption READ ShowCaption WRITE SetShowCaption)
    Q_PROPERTY(uint FrameColor READ FrameColor WRITE SetFrameColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool ButtonVisible READ ButtonVisible WRITE SetButtonVisible)

public:
    explicit TGxButtonEdit(QWidget* parent = nullptr);
    ~TGxButtonEdit() override;

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool show);
    uint32_t FrameColor() const { return m_frameColor; }
    void SetFrameColor(uint32_t color);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);
    bool ButtonVisible() const;
    void SetButtonVisible(bool visible);

    // The caption label (lb_Caption) is made once the edit has a parent; null before.
    QLabel* CaptionLabel() const { return m_captionLabel; }
    QToolButton* Button() const { return m_button; }

signals:
    void ButtonClick();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AttachCaptionLabel();
    void DropCaptionLabel();
    void PlaceCaption();
    void PlaceButton();

    QString m_caption;
    bool m_showCaption = true;
    uint32_t m_frameColor = 0x000000;
    bool m_transparent = false;
    QToolButton* m_button;
    QPointer<QLabel> m_captionLabel;
};

} // namespace tradeshell::kit
