// The main window's caption picture: the caption centred in the title with three embossed lines on
// either side, painted once into an image that img_Caption shows, so that the title bar's gradient
// and the module buttons stay untouched by the text. GUI thread.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>

namespace tradeshell {

struct TCaptionStyle {
    QFont font;
    uint32_t textColor = 0;       // 0x00BBGGRR; the no-colour value paints in the palette's text colour
    uint32_t gradientStart = 0;   // the title's gradient colours: equal ones fill the picture,
    uint32_t gradientStop = 0;    // different ones leave it transparent over the gradient
    uint32_t lineColor = 0x8B8B8B;
    uint32_t shadowColor = 0xFFFFFF;
};

struct TCaptionPicture {
    QImage image;
    int iconLeft = 0; // where the icon goes, relative to the picture's left; only with an icon
};

// The picture for a caption image of that size. iconWidth > 0 makes room for the icon before the
// text (iconWidth + 8 pixels) and says where the icon goes.
TCaptionPicture PaintCaption(const QString& caption, QSize size, const TCaptionStyle& style, int iconWidth);

} // namespace tradeshell
