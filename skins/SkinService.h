// TSkinService: the colours, numbers and texts of the user's chosen skin ("scheme"). Every scheme is
// described in Skins/Skin.xml; the chosen one's id is kept in Users/Skin.ini ([system] SkinStyle,
// "default" when missing). At creation the service reads Skin.xml once, lists every scheme and
// loads the colour and style entries of the chosen one; every look-up carries its caller's default,
// so a missing file, scheme or entry never breaks anything. A new choice is stored at once and takes
// effect at the next start.
//
// One per process, created by the start-up code and living until the process ends. The tables are
// filled before any reader exists and never change: look-ups are safe from any thread once the
// start-up code has installed the system-colour resolver. The scheme choice is made on the GUI thread.
#pragma once

#include "modules/InterfaceModule.h"
#include "skins/ClassicSystemColors.h"

#include <tradeshell/services.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tradeshell {

// One "scheme" element of Skin.xml: its id and the name the skin menu shows for it.
struct TSkinScheme {
    std::string id;
    std::string desc;
    bool operator==(const TSkinScheme&) const = default;
};

class TSkinService final : public TInterfaceModule<ISkinService> {
public:
    // Both folders end with "/". Reads skinsDir + "Skin.xml" when it exists; throws EShellError
    // ("皮肤文件[<path>]格式错误:第<line>行第<column>列,<description>") when it cannot be read or parsed.
    // A failure with one entry of the chosen scheme is shown in a message box and loading goes on.
    TSkinService(std::string skinsDir, std::string usersDir);

    // ISkinService. Ids are compared without regard to letter case.
    void ApplySkin(QWidget* form) override;
    // Names, numbers and "$" hexadecimal; a system colour comes back as the resolver's real colour.
    uint32_t GetColor(const char* id, uint32_t defaultColor) override;
    // Decimal or "$" hexadecimal.
    int32_t GetStyleInt(const char* id, int32_t defaultValue) override;
    void GetStyleText(const char* id, const char* defaultText, IStringSink* out) override;

    // The colour text (a colour name or number) and the style value an id has, as stored.
    std::optional<std::string> FindColorText(std::string_view id) const;
    std::optional<std::string> FindStyle(std::string_view id) const;

    // Every scheme of Skin.xml in file order, also those with the same id.
    const std::vector<TSkinScheme>& Schemes() const { return m_schemes; }

    // The chosen scheme's id, read from Skin.ini on first use and then kept.
    const std::string& CurrentScheme();
    // Keeps the id and writes it to Skin.ini at once; false when the file could not be written (the
    // id is kept all the same).
    [[nodiscard]] bool SetCurrentScheme(const std::string& id);

    // What a system colour ("clBtnFace") turns into; empty for the classic Windows colours.
    void SetSystemColorResolver(TSystemColorResolver resolver);

    const std::string& SkinsDir() const { return m_skinsDir; }
    std::string SkinFilePath() const { return m_skinsDir + "Skin.xml"; }
    std::string SchemeFilePath() const { return m_usersDir + "Skin.ini"; }

private:
    // Lines "id=value", sorted without regard to letter case, each line once. A look-up takes the
    // first line whose part before the first "=" is the id, so of two values for one id the one
    // whose whole line sorts first wins.
    class TTable {
    public:
        void Add(std::string line) { m_lines.push_back(std::move(line)); }
        // Sorts, drops exact repeats and indexes the ids; called once, after the last Add.
        void Seal();
        std::optional<std::string> Find(std::string_view id) const;

    private:
        std::vector<std::string> m_lines;
        std::unordered_map<std::string, size_t> m_first; // lower-case id -> its first line
    };

    void LoadTables();

    std::string m_skinsDir;
    std::string m_usersDir;
    std::optional<std::string> m_currentScheme;
    std::vector<TSkinScheme> m_schemes;
    TTable m_colors;
    TTable m_styles;
    TSystemColorResolver m_resolver;
};

} // namespace tradeshell
