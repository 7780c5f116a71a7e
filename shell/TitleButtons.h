// The look every button the pages part puts on the title bar shares: the kit's font, the skin's
// colours for the caption, and the "MenuBtn_Up/Hot/Down" pictures stretched to the button with
// 3-pixel corners; and the widths of module and action buttons. GUI thread.
#pragma once

#include <QString>

class QFont;

namespace tradeshell {

class ISkinService;

namespace kit {
class TGxPictureButton;
}

// Font of pointSize in the kit's default font name, caption colours, no focus rectangle, the
// pictures from resourceDir (ending with "/"; a missing file leaves that picture empty), height
// titleHeight - 2 and top titleHeight - height - 1. The width is the caller's.
void StyleTitleButton(kit::TGxPictureButton& button, ISkinService& skins, const QString& resourceDir, int titleHeight,
                      int pointSize);

// max(caption width + 20, 50).
int MenuButtonWidth(const kit::TGxPictureButton& button);
// max(caption width + 16, 20), for action and link buttons.
int ActionButtonWidth(const kit::TGxPictureButton& button);

} // namespace tradeshell
