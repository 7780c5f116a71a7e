// The main window's title bar, pl_Title: the application icon, the caption picture and the window
// buttons (close, restore, maximise, minimise, skin, the system menu button "更多" and the unused
// help button). It places the buttons from the right edge whenever the title changes size, loads
// their three-frame pictures from the resource folder, keeps the buttons that others put at its
// right end at their distance to the right edge, and turns a press on the title into a move by the
// window system and a double-click into the maximise toggle. The icon answers neither. GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace tradeshell {

namespace kit {
class TGxPanel;
class TGxPictureButton;
} // namespace kit

class ISkinService;

class TMainTitleBar final : public QObject {
    Q_OBJECT

public:
    // Creates pl_Title and its children inside parent (which places pl_Title itself).
    explicit TMainTitleBar(QWidget& parent);

    kit::TGxPanel* pl_Title;
    QLabel* img_AppIcon;
    QLabel* img_Caption;
    kit::TGxPictureButton* bt_Close;
    kit::TGxPictureButton* bt_Max;  // restore, shown while maximised
    kit::TGxPictureButton* bt_Max2; // maximise, shown while not maximised
    kit::TGxPictureButton* bt_Min;
    kit::TGxPictureButton* bt_SysMenu;
    kit::TGxPictureButton* bt_Skin;
    kit::TGxPictureButton* bt_Help;

    // The pictures of the window buttons: for each, the file the skin names (key and default
    // "WS_Close"/"WS_Close.bmp" and so on) in resourceDir (ending with "/"), when it exists; else
    // the built-in pictures stay. Then the buttons are placed.
    void LoadWindowButtons(ISkinService& skins, const QString& resourceDir);
    // Buttons from the title's right edge, tops centred; minWindowMode puts bt_Min in bt_Max's place.
    // The widgets anchored to the right edge follow it, and img_Caption is sized.
    void PlaceWindowButtons();
    // Keeps widget, a child of pl_Title where it stands now, at its distance to the title's right
    // edge as the window buttons were last placed, whenever the title changes its width.
    void AnchorRight(QWidget& widget);
    // img_Caption reaches to right (pl_Title's coordinates, as the window buttons were last placed)
    // and from now on keeps its distance to the right edge. Until then it spans the title between
    // equal margins.
    void AnchorCaption(int right);
    void SetMinWindowMode(bool minWindowMode) { m_minWindowMode = minWindowMode; }

    // A press on the title (where drag() decides whether it moves the window) and a double-click
    // (the maximise toggle). Installed on pl_Title and img_Caption; others may install it too.
    void WatchForDrag(QWidget& widget, bool doubleClickToggles);
    std::function<bool()> mayDrag;
    std::function<void()> onDoubleClick;
    // img_Caption changed its size: its picture must be painted for the new one.
    std::function<void()> onCaptionResized;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SizeCaption();

    bool m_minWindowMode = false;
    int m_placedWidth = 0; // the title's width when the window buttons were last placed
    std::optional<int> m_captionRightMargin;
};

// Moves the window of widget by the window system; a refusal leaves it where it is. The debug sink
// is told either way.
void StartTitleDrag(QWidget& widget);

} // namespace tradeshell
