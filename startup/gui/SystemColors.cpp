/*
 * Hands the skin service a resolver that maps a system colour index to a palette colour.
 */
#include "SystemColors.h"

#include "kit/SystemColors.h"
#include "skins/SkinService.h"

#include <array>
#include <cstdint>

namespace tradeshell {

void InstallSystemColors(TSkinService& skins, const QPalette& palette)
{
    const std::array<uint32_t, 31> colors = kit::PaletteSystemColors(palette);
    // The lambda owns its copy of the array; indexes outside 0 to 30 give 0.
    skins.SetSystemColorResolver([colors](int32_t index) {
        return index >= 0 && size_t(index) < colors.size() ? colors[size_t(index)] : 0u;
    });
}

} // namespace tradeshell
