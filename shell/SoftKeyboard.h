// Tfrm_KeyBoard: the soft keyboard. A small window under an edit whose keys, in an order that
// changes at every opening, type into the edit with the mouse, so that a password never has to
// pass the physical keyboard. It serves as a child tool window of the edit's window, so that it
// takes input while that window is modal, and closes as soon as it loses the focus.
//
// Qt can neither read nor set the keyboard's Shift and Caps Lock states: the soft keyboard keeps
// its own, process-wide (a Shift left down stays down for the next opening), and its 50 ms timer
// makes the keys follow them. GUI thread.
#pragma once

#include "kit/MoreImage.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QTimer;

namespace tradeshell {

class ISkinService;

namespace kit {
class TGxMovePanel;
class TGxPanel;
}

class Tfrm_KeyBoard final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList KeyTexts READ KeyTexts)
    Q_PROPERTY(bool ShiftDown READ ShiftDown)
    Q_PROPERTY(bool CapsLockOn READ CapsLockOn)

public:
    static constexpr int kTitleHeight = 18;
    static constexpr int kWidth = 324;
    static constexpr int kHeight = kTitleHeight + 105;
    static constexpr int kTimerMs = 50;

    // Opens a keyboard for the edit: the caret goes to the end of its text, and the keyboard shows
    // centred under it. skin (may be null) as for the constructor.
    static Tfrm_KeyBoard* ShowSoftKeyboard(QLineEdit* edit, ISkinService* skin);

    // A keyboard typing into target (may be null), a tool window of owner, not shown. The keys are
    // made and dealt, the timer started. skin, when given, colours it, and its answers are kept for
    // the keyboards built later without one; the skin itself is not used after this call.
    Tfrm_KeyBoard(QLineEdit* target, QWidget* owner, ISkinService* skin = nullptr);

    // "lower upper" of every character key, rows 1 to 4, left to right.
    QStringList KeyTexts() const;
    static bool ShiftDown();
    static bool CapsLockOn();

    // The handlers of the keys and the form.
    void KeyClick(kit::TRbMoreImage& key);
    void ShiftClick();
    void CapsClick();
    // Backspace, digits and ASCII letters go to the target as a key press and release carrying the
    // character; every other character is dropped.
    void SendKeyChar(QChar character);
    void Timer1Timer();
    void pb_CloseClick();

    // The form's components, owned by it.
    kit::TGxPanel* const pl_KeyBoard;
    kit::TGxPanel* const pl_MovePanel;
    QLabel* const img_Icon;
    QWidget* const pb_Close;
    kit::TGxMovePanel* const MovePanel;
    QTimer* const Timer1;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TColors;
    QImage BuildGlyph(const TColors& colors) const;
    kit::TRbMoreImage* MakeKey(const QImage& glyph, const TColors& colors, int left, int top, int width);
    void MakeKeys(const TColors& colors);
    void DealKeys();
    void GiveFocusBack();

    QPointer<QLineEdit> m_target;
    std::vector<kit::TRbMoreImage*> m_rows[4];
    kit::TRbMoreImage* m_shiftKey = nullptr;
    kit::TRbMoreImage* m_capsKey = nullptr;
    bool m_lastShift = false;
    bool m_lastCaps = false;
};

} // namespace tradeshell
