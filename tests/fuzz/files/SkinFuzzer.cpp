// Skin.xml with Skin.ini (the input's two parts) through the skin service: a Skin.xml it refuses
// gives the system's message in UTF-8; one it reads answers every look-up of the ids it names,
// and a scheme chosen is the one the next service reads from Skin.ini.
#include "FuzzSupport.h"

#include "skins/SkinService.h"
#include "startup/Errors.h"
#include "text/Encoding.h"
#include "text/XmlText.h"

#include <tradeshell/strings.h>

#include <cstring>

using namespace tradeshell;
using namespace tradeshell::fuzz;

namespace {

// Every id attribute below the node (pugixml's walk keeps no stack of its own calls).
class TIdCollector final : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override
    {
        if (pugi::xml_attribute id = node.attribute("id")) ids.emplace_back(id.value());
        return true;
    }
    std::vector<std::string> ids;
};

// The id attributes of the file's elements, read apart from the service.
std::vector<std::string> NamedIds(std::string_view fileBytes)
{
    TIdCollector collector;
    pugi::xml_document doc;
    try {
        if (ParseXmlText(doc, DecodeXmlText(fileBytes))) doc.traverse(collector);
    } catch (const std::exception&) {
    }
    return collector.ids;
}

void LookUp(TSkinService& skins, const std::string& id)
{
    (void)skins.GetColor(id.c_str(), 0x123456);
    (void)skins.GetStyleInt(id.c_str(), -7);
    TStringSink sink;
    skins.GetStyleText(id.c_str(), "default", &sink);
    FUZZ_CHECK(IsValidUtf8(sink.text));
}

// An id that Skin.ini keeps as it is: one line, no blanks or quotes at its ends.
bool KeptAsWritten(const std::string& id)
{
    if (id.empty() || !IsValidUtf8(id) || id.find_first_of("\r\n") != std::string::npos) return false;
    const char first = id.front(), last = id.back();
    return first != ' ' && first != '\t' && last != ' ' && last != '\t' && first != '"';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string_view> parts = SplitInput(data, size, 2);
    const TFuzzFolder& folder = TFuzzFolder::Get();
    folder.Write("Skins/Skin.xml", parts[0]);
    folder.Write("Users/Skin.ini", parts[1]);
    const std::string skinsDir = folder.Dir() + "Skins/", usersDir = folder.Dir() + "Users/";
    std::unique_ptr<TSkinService> skins;
    try {
        skins = std::make_unique<TSkinService>(skinsDir, usersDir);
    } catch (const EShellError& e) {
        FUZZ_CHECK(std::strlen(e.what()) > 0);
        FUZZ_CHECK(IsValidUtf8(e.what()));
        return 0;
    }
    FUZZ_CHECK(IsValidUtf8(skins->CurrentScheme()));
    for (const std::string& id : NamedIds(parts[0])) LookUp(*skins, id);
    for (const TSkinScheme& scheme : skins->Schemes()) FUZZ_CHECK(IsValidUtf8(scheme.id) && IsValidUtf8(scheme.desc));

    if (!skins->Schemes().empty() && KeptAsWritten(skins->Schemes().front().id)) {
        const std::string chosen = skins->Schemes().front().id;
        FUZZ_CHECK(skins->SetCurrentScheme(chosen));
        FUZZ_CHECK(TSkinService(skinsDir, usersDir).CurrentScheme() == chosen);
    }
    return 0;
}
