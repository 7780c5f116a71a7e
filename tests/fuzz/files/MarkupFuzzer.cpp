// The markup scanner and its readers on arbitrary text: the pieces it reports lie in the text in
// order, runs are never empty and tags are whole; the stripped texts follow from the pieces.
#include "FuzzSupport.h"

#include "messages/Markup.h"

using namespace tradeshell;
using namespace tradeshell::fuzz;

namespace {

class TPieceChecker final : public TMarkupVisitor {
public:
    explicit TPieceChecker(std::string_view text) : m_text(text) {}

    void OnText(std::string_view run) override
    {
        FUZZ_CHECK(!run.empty());
        Follow(run);
        FUZZ_CHECK(run.find('<') == std::string_view::npos);
        m_stripped += run;
    }
    void OnTag(std::string_view tag) override
    {
        Follow(tag);
        FUZZ_CHECK(tag.size() >= 2 && tag.front() == '<' && tag.back() == '>');
        FUZZ_CHECK(tag.find('<', 1) == std::string_view::npos && tag.find('>') == tag.size() - 1);
        uint32_t color = 0xDEADBEEF;
        const TMarkupTag kind = ClassifyTag(tag, &color);
        if (kind != TMarkupTag::NumericColor) FUZZ_CHECK(color == 0xDEADBEEF);
        if (kind == TMarkupTag::Break) m_stripped += "\r\n";
    }
    void OnOpenTag(std::string_view partialTag) override
    {
        Follow(partialTag);
        FUZZ_CHECK(!m_open);
        FUZZ_CHECK(!partialTag.empty() && partialTag.front() == '<');
        FUZZ_CHECK(partialTag.data() + partialTag.size() == m_text.data() + m_text.size());
        m_open = true;
        m_stripped += partialTag;
    }

    const std::string& Stripped() const { return m_stripped; }

private:
    // Each piece starts at or after the end of the one before and ends inside the text.
    void Follow(std::string_view piece)
    {
        FUZZ_CHECK(!m_open);
        FUZZ_CHECK(piece.data() >= m_text.data() + m_end);
        FUZZ_CHECK(piece.data() + piece.size() <= m_text.data() + m_text.size());
        m_end = size_t(piece.data() - m_text.data()) + piece.size();
    }

    std::string_view m_text;
    size_t m_end = 0;
    bool m_open = false;
    std::string m_stripped;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TPieceChecker checker(text);
    ScanMarkup(text, checker);
    FUZZ_CHECK(StripMarkup(text) == checker.Stripped());
    const std::string boxText = PrepareStandardBoxText(text);
    FUZZ_CHECK(boxText.size() <= text.size());
    return 0;
}
