// TfrmMessage: the pop-up notice. A small stay-on-top window in the bottom-right corner of the work
// area with a title, the trader id, a picture and a markup text; it closes by itself after 8
// seconds unless asked to stay, and stacks above the notices already open. Texts may come from
// Message.ini by id ("#Msg id"). Each notice frees itself when it has closed. GUI thread only.
#pragma once

#include "messages/MessageBoxes.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QLabel;
class QTimer;
class QVariantAnimation;

namespace tradeshell {

class TDataProvider;
class TIniFile;

namespace kit {
class TGxHTMLLabel;
}

class TfrmMessage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Hint READ Hint)
    Q_PROPERTY(bool HasDetail READ HasDetail)

public:
    static constexpr int kClientWidth = 421;
    static constexpr int kClientHeight = 220;
    static constexpr int kShowMs = 8000;  // TimerShow
    static constexpr int kSlideMs = 500;  // sliding in and rolling away
    static constexpr int kStackStep = 30; // the lift per open notice beyond the third

    // Opens programDir + "Message.ini" (programDir with a trailing "/"), has no detail action and
    // shows data's "Trade.TraderID" in pnlTitle (nothing without a store).
    TfrmMessage(std::string programDir, const TDataProvider* data);
    ~TfrmMessage() override;

    // Creates, fills and shows one notice and returns at once. Unless stay is set it closes after
    // kShowMs. A title that is not blank replaces the default "系统提示". A text "#Msg id" is looked
    // up in Message.ini ([Title], [TEXT] and the picture [RES] in Resource/); a text "#MORE rest"
    // shows the rest with a detail link that only closes the notice. The notice frees itself.
    static TfrmMessage* ShowPopup(const std::string& programDir, const TDataProvider* data, std::string_view text,
                                  std::string_view title, bool stay, TPopupDetailAction detail);

    // Notices shown and not yet closed; it only decides where the next one goes.
    static int32_t OpenCount();

    // Steps 2 to 5 of ShowPopup on this notice.
    void Fill(std::string_view text, std::string_view title, bool stay, TPopupDetailAction detail);

    QString Title() const;
    QString Hint() const;
    bool HasDetail() const { return static_cast<bool>(m_detail); }

    // The form's components, owned by it.
    QLabel* const Image2;  // background picture
    QLabel* const Image1;  // top picture; dragging it moves the window
    QLabel* const lblTitle; // the title, not shown
    QLabel* const pnlTitle; // the trader id, top right; dragging it moves the window
    QLabel* const imgClose;
    QLabel* const ImgInfo;
    kit::TGxHTMLLabel* const lblHint;
    QLabel* const lblMore; // the detail link
    QTimer* const TimerShow;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetTitle(std::string_view title);
    void SetDetailAction(TPopupDetailAction detail);
    // The title, text and picture that Message.ini holds for the id.
    void LoadText(std::string_view id);
    void PlaceOnScreen();
    void RunDetail();
    void Animate(bool slideIn);

    const std::string m_programDir;
    std::unique_ptr<TIniFile> m_messages;
    TPopupDetailAction m_detail;
    QVariantAnimation* m_slide = nullptr;
    bool m_counted = false; // in the open count
    bool m_closing = false;
};

} // namespace tradeshell
