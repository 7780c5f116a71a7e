/*
 * Applies the skin's look to a title bar button and works out how wide its caption needs it to be.
 * The widths are measured in the button's current font, so a button has to be styled and given its
 * caption before its width is asked for.
 */
#include "shell/TitleButtons.h"

#include "kit/Fonts.h"
#include "kit/PictureButton.h"
#include "kit/Theme.h"
#include "skins/SkinIds.h"

#include <QFontMetrics>

#include <algorithm>

namespace tradeshell {

namespace {

constexpr uint32_t kPictureTransparent = 0xFF00FF;
constexpr int kPictureCorner = 3;

int CaptionWidth(const kit::TGxPictureButton& button)
{
    return QFontMetrics(button.font()).horizontalAdvance(button.Caption());
}

} // namespace

void StyleTitleButton(kit::TGxPictureButton& button, ISkinService& skins, const QString& resourceDir, int titleHeight,
                      int pointSize)
{
    QFont font = button.font();
    font.setFamily(QString::fromStdString(kit::TKitTheme::Instance().Text("UI_FONT_DEFAULT_NAME")));
    font.setPixelSize(kit::PointsToPixels(pointSize));
    button.setFont(font);
    button.SetTextColor(SkinColor(skins, skin_ids::kMenuButtonText));
    button.SetHotTextColor(SkinColor(skins, skin_ids::kMenuButtonHotText));
    // Only the value 1 turns the bold hot caption on.
    button.SetHotBold(SkinInt(skins, skin_ids::kMenuButtonHotBold) == 1);
    button.SetShowFocusRect(false);
    button.SetTransparentColor(kPictureTransparent);
    button.SetSliceCorner(kPictureCorner);
    auto file = [&](const TSkinTextId& id) { return resourceDir + QString::fromStdString(SkinText(skins, id)); };
    button.LoadPictures(file(skin_ids::kMenuButtonUp), file(skin_ids::kMenuButtonHot), file(skin_ids::kMenuButtonDown));
    // At least 1 pixel high, even on a tiny title bar. A title height of 30 gives a button 28 high
    // at top 1, one pixel free above and below.
    const int height = std::max(titleHeight - 2, 1);
    button.resize(button.width(), height);
    button.move(button.x(), titleHeight - height - 1);
}

// A caption of 25 pixels gets the minimum of 50, one of 60 gets 80.
int MenuButtonWidth(const kit::TGxPictureButton& button) { return std::max(CaptionWidth(button) + 20, 50); }

int ActionButtonWidth(const kit::TGxPictureButton& button) { return std::max(CaptionWidth(button) + 16, 20); }

} // namespace tradeshell
