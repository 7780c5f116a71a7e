// docs/MODULES.md shows the example's files in full; they must be the files the build test builds.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

namespace tradeshell::test {
namespace {

// The fenced block that follows "<!-- example file: NAME -->"; "(missing)" when there is none.
std::string ShownFile(const std::string& document, const std::string& name)
{
    size_t marker = document.find("<!-- example file: " + name + " -->\n```");
    if (marker == std::string::npos) return "(missing)";
    size_t begin = document.find('\n', document.find("```", marker)) + 1;
    size_t end = document.find("\n```\n", begin - 1);
    if (end == std::string::npos) return "(unterminated)";
    return document.substr(begin, end + 1 - begin);
}

TEST(ModulesDoc, ShowsTheExampleFilesAsTheyAre)
{
    std::string document = ReadText(TRADESHELL_MODULES_DOC);
    ASSERT_FALSE(document.empty());
    for (const char* name : {"CMakeLists.txt", "SysModule.cpp", "Hello.cpp"}) {
        SCOPED_TRACE(name);
        std::string file = ReadText(std::string(TRADESHELL_EXAMPLE_DIR) + "/" + name);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(ShownFile(document, name), file);
    }
}

} // namespace
} // namespace tradeshell::test
