// The control kit's theme set: process-wide values (font name, named colours, control colours, grid
// colours, switches), each with a built-in default, loaded once from the skin when the main window
// is created. Keys are the skin ids ("UI_COLOR_RED"); colours are 0x00BBGGRR. GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell {
class ISkinService;
}

namespace tradeshell::kit {

class TKitTheme {
public:
    // The one theme set of the process.
    static TKitTheme& Instance();

    // The current value of a key of the set; a key outside the set gives 0 / false / "".
    uint32_t Color(std::string_view key) const;
    bool Switch(std::string_view key) const;
    std::string Text(std::string_view key) const;
    int32_t Integer(std::string_view key) const;

    // Asks the skin for every key of the set in the set's order, each time with the value held now
    // as the default, and keeps the answers.
    void Load(ISkinService& skins);
    // Back to the built-in defaults (tests).
    void Reset();

private:
    TKitTheme();
    struct TValues;
    TValues* m_values;
};

} // namespace tradeshell::kit
