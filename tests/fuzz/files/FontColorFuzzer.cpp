// Font texts ("宋体,10,B,...") and colour names on arbitrary input (its two parts: a font text and a
// colour text). A colour that cannot be read leaves the value as it was; one that can be read is a
// system colour exactly when it has an index. The font a font text describes is made and measured
// as the controls do.
#include "FuzzSupport.h"
#include "QtFuzzApplication.h"

#include "kit/Fonts.h"
#include "text/ColorNames.h"
#include "text/FontSpec.h"

#include <QFontMetrics>

using namespace tradeshell;
using namespace tradeshell::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartQtApplication(argc, argv);
    return 0;
}

namespace {

void CheckColor(std::string_view text)
{
    uint32_t color = 0xA5A5A5A5;
    if (!ColorFromText(text, color)) {
        FUZZ_CHECK(color == 0xA5A5A5A5);
        return;
    }
    const int32_t index = SystemColorIndex(color);
    FUZZ_CHECK(IsSystemColor(color) == (index >= 0));
    FUZZ_CHECK(index >= -1 && index <= 30);
}

void CheckFont(std::string_view spec)
{
    TFontDescription base;
    base.name = "base";
    base.size = 17;
    TFontDescription font;
    const bool read = ApplyFontSpec(spec, font, &base);
    // The walk goes from the left: a name field comes first, so an empty one keeps the base's.
    if (spec.empty() || spec.front() == ',') FUZZ_CHECK(font.name == "base");
    if (read && spec.find(',') == std::string_view::npos && !spec.empty()) FUZZ_CHECK(font.size == 17);
    // Any size a file names, however large, must give a font that can be measured.
    (void)QFontMetrics(kit::ToQFont(font)).horizontalAdvance(QStringLiteral("A交易"));
    int32_t charset = -1;
    if (CharsetFromText(spec, charset)) FUZZ_CHECK(charset >= 0 && charset <= 255);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string_view> parts = SplitInput(data, size, 2);
    CheckFont(parts[0]);
    CheckColor(parts[0]);
    CheckColor(parts[1]);
    return 0;
}
