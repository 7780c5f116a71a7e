// LockUI.xml through the lock window's reader: refused, it leaves the layout as it was and says
// why; read, its font texts go through the font specification as the window applies them.
#include "FuzzSupport.h"

#include "shell/LockUiFile.h"
#include "text/Encoding.h"
#include "text/FontSpec.h"

using namespace tradeshell;
using namespace tradeshell::fuzz;

namespace {

// A field missing from this comparison or from SameLayout is one a refused read could change
// unnoticed, so a new member of either struct needs its own term.
bool SameButton(const TLockUiButton& a, const TLockUiButton& b)
{
    return a.present == b.present && a.caption == b.caption && a.captionFont == b.captionFont && a.left == b.left &&
           a.top == b.top && a.width == b.width && a.height == b.height && a.visible == b.visible &&
           a.image == b.image;
}

bool SameLayout(const TLockUi& a, const TLockUi& b)
{
    const TLockUiEdit &x = a.password, &y = b.password;
    return x.present == y.present && x.caption == y.caption && x.showCaption == y.showCaption &&
           x.captionFont == y.captionFont && x.font == y.font && x.left == y.left && x.top == y.top &&
           x.width == y.width && x.height == y.height && SameButton(a.lock, b.lock) && SameButton(a.exit, b.exit);
}

// The result is dropped because arbitrary text may or may not be a usable font specification; the
// harness asks only that the call returns. The font is a fresh local, so no text builds on the one
// before.
void ApplyFont(const std::string& spec)
{
    if (spec.empty()) return;
    TFontDescription font;
    (void)ApplyFontSpec(spec, font);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path =
        TFuzzFolder::Get().Write("LockUI.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    TLockUi ui;
    // The marker differs from a freshly made layout, so a reader that resets the layout before it
    // refuses the file is caught by SameLayout; with defaults alone, a reset would look like no
    // change.
    ui.lock.caption = "unchanged";
    const TLockUi before = ui;
    std::string error;
    if (!ReadLockUi(path, ui, &error)) {
        FUZZ_CHECK(SameLayout(ui, before));
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(IsValidUtf8(error));
        return 0;
    }
    // The font texts are not in this list: they go to ApplyFont below.
    for (const std::string* text : {&ui.password.caption, &ui.lock.caption, &ui.exit.caption, &ui.lock.image,
                                    &ui.exit.image})
        FUZZ_CHECK(IsValidUtf8(*text));
    for (const std::string* spec : {&ui.password.captionFont, &ui.password.font, &ui.lock.captionFont,
                                    &ui.exit.captionFont})
        ApplyFont(*spec);
    return 0;
}
