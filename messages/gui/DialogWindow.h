// Tfrm_Dialog: the shell's modal message box. A borderless, stay-on-top box with the icon of its
// kind, the message drawn in colour markup and up to three buttons; it grows to fit the text, up
// to the screen's work area, beyond which the message scrolls.
// The message boxes (QtMessageBoxes.h) create one, fill it, show it with ShowModal and destroy it.
// GUI thread only.
#pragma once

#include "messages/gui/DialogMessage.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QEventLoop;
class QLabel;
class QPainter;
class QPushButton;
class QScrollArea;

namespace tradeshell {

class TSysLog;

namespace kit {
class TGxContainer;
class TGxPanel;
} // namespace kit

class Tfrm_Dialog : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Message READ Message)
    Q_PROPERTY(int Kind READ Kind WRITE SetKind)
    Q_PROPERTY(int ModalResult READ ModalResult)
    Q_PROPERTY(int LineCount READ LineCount)
    Q_PROPERTY(int TopOffset READ TopOffset)

public:
    // Button results, those of the platform's message box.
    static constexpr int32_t mrOk = 1;
    static constexpr int32_t mrCancel = 2;
    static constexpr int32_t mrYes = 6;
    static constexpr int32_t mrNo = 7;

    static constexpr int kClientWidth = 419;
    static constexpr int kClientHeight = 162;
    // The message is drawn on a surface this high; text below it is not shown unless the form has
    // reached the screen's work area, where the whole message scrolls.
    static constexpr int kSurfaceHeight = TDialogMessage::kSurfaceHeight;

    explicit Tfrm_Dialog(QWidget* parent = nullptr);
    ~Tfrm_Dialog() override;

    // The message in colour markup (UTF-8), drawn when the box is shown.
    void SetText(std::string_view markup) { m_text = markup; }
    const std::string& Text() const { return m_text; }
    QString Message() const { return QString::fromStdString(m_text); }

    // 0 information, 1 success, 2 error, 3 warning, 4 question. bt_Cancel shows only for 4; while
    // it is hidden Esc presses bt_OK. A kind outside 0..4 leaves the icon empty.
    void SetKind(int32_t kind);
    int32_t Kind() const { return m_kind; }

    // The buttons of a question by the button set: 3 Yes, No and Cancel (bt_No takes bt_OK's place
    // and bt_OK moves one button pitch to the left), 4 Yes on bt_OK and No on bt_Cancel (which
    // keeps the result Cancel), any other OK and Cancel.
    void ArrangeButtons(int32_t buttonSet);

    // Shows the box modally and returns the result of the button pressed (Esc: the cancel button's;
    // closing the window: Cancel).
    int32_t ShowModal();
    int32_t ModalResult() const { return m_modalResult; }
    // Ends the modal showing with the result; 0 keeps it going.
    void SetModalResult(int32_t result);

    static void SetButtonResult(QPushButton& button, int32_t result);
    static int32_t ButtonResult(const QPushButton& button);
    QPushButton* DefaultButton() const;
    QPushButton* CancelButton() const { return m_cancelButton; }

    // Where a failure while drawing the message is written; nullptr until the module service
    // exists, and then nothing is written.
    void SetLog(TSysLog* log) { m_log = log; }

    // As the message was last drawn.
    int LineCount() const { return m_lineCount; }
    int TopOffset() const { return m_topOffset; }

    // What Ctrl+C copies: a line of 30 "=", the message without its markup, another such line,
    // joined by CR LF.
    std::string ClipboardText() const;

    // The form's components, owned by it.
    kit::TGxContainer* const GxContainer2;
    kit::TGxContainer* const GxContainer1;
    kit::TGxPanel* const Panel1;
    kit::TGxPanel* const pnlTitle;
    QLabel* const lblTitle;
    QLabel* const img_Icon;
    const std::array<QLabel*, 5> img_Kinds; // img_0 ... img_4, hidden
    QLabel* const img_Msg;
    QPushButton* const bt_OK;
    QPushButton* const bt_No;
    QPushButton* const bt_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Draws the message from the surface's left-top corner in the surface's font and counts its
    // lines; whatever it throws is logged and the box opens as far as it got.
    virtual void DrawMessage(QPainter& surface, const QRect& area, int& lineCount);

private:
    void PrepareMessage();
    void LayOut();
    void CentreOnScreen();
    int AvailableHeight() const;
    void ShowScrollingMessage(int formHeight, const QColor& ground, const TMessageDrawer& draw);
    void PaintScrollingMessage(const QRect& exposed);

    std::string m_text;
    int32_t m_kind = -1;
    int32_t m_modalResult = 0;
    int m_lineCount = 0;
    int m_topOffset = 0;
    bool m_scrolls = false; // the form has reached the work area: img_Msg paints the message itself
    QPushButton* m_cancelButton;
    QScrollArea* const m_messageScroller; // scr_Msg, holding img_Msg
    QEventLoop* m_modalLoop = nullptr;
    TSysLog* m_log = nullptr;
};

} // namespace tradeshell
