// tradeshell-gallery run as a program: the pictures it writes, their pixel sizes at both scales,
// the measures of a case file and its usage errors.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tradeshell::test {
namespace {

// What one run gave. The status stays -1 when no pipe could be opened or a signal ended the run,
// so it matches none of the exit codes the tests expect: 0, 1 and 2.
struct TRun {
    int status = -1;
    std::string output;
};

TRun RunGallery(const std::string& arguments)
{
    TRun run;
    // The shell splits the arguments at spaces, which lets one string carry several options. Error
    // output is dropped, so run.output holds standard output alone and can be parsed as JSON.
    const std::string command = std::string(TRADESHELL_GALLERY) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    // pclose waits for the program and returns a wait status, not the exit code; the code has to
    // be taken out of it, and only after a normal exit.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
std::pair<int, int> PngSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24] = {};
    // A missing or short file leaves the stream in a failed state, which the check below turns
    // into 0 x 0.
    file.read(reinterpret_cast<char*>(header), sizeof header);
    if (!file || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
    // A PNG starts with an 8-byte signature, then the length and type of the IHDR chunk, so the
    // width is at 16 and the height at 20, both big-endian: 00 00 01 60 is 256 + 96 = 352.
    auto big = [&](int at) { return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3]; };
    return {big(16), big(20)};
}

TEST(Gallery, WritesEveryPictureAtBothScalesWithDoubledPixels)
{
    TTempDir dir;
    const TRun run = RunGallery(dir.Dir() + "out");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string out = dir.Dir() + "out/";
    for (const char* name : {"dialog-info-short", "dialog-error-long", "dialog-question-buttons0", "dialog-question-buttons3",
                             "dialog-question-buttons4", "notice", "notice-stack-of-five", "wait-window",
                             "panels-gradient-directions", "picture-button-states", "lamps-four-lights", "keys-shift-up",
                             "keys-shift-down", "markup-label", "main-work-area", "main-single-mode", "main-min-window",
                             "main-max-screen", "main-restricted", "status-bar", "status-bar-error", "status-bar-progress",
                             "status-bar-lamps-local-none", "status-bar-lamps-remote-both", "status-bar-message", "lock-screen",
                             "lock-screen-lockui", "keyboard-shift-down", "keyboard-caps-on"}) {
        SCOPED_TRACE(name);
        const auto one = PngSize(out + name + ".png");
        const auto two = PngSize(out + name + "@2x.png");
        // Stops the test if the picture is absent: with both files missing the sizes would be 0 x
        // 0, and 0 == 2 * 0 would pass.
        ASSERT_GT(one.first, 0);
        EXPECT_EQ(two.first, 2 * one.first);
        EXPECT_EQ(two.second, 2 * one.second);
    }
    // The windows keep their specified sizes; a long text makes the dialog taller.
    EXPECT_EQ(PngSize(out + "wait-window.png"), std::make_pair(352, 71));
    EXPECT_EQ(PngSize(out + "notice.png"), std::make_pair(421, 220));
    EXPECT_EQ(PngSize(out + "dialog-info-short.png"), std::make_pair(419, 162));
    EXPECT_GT(PngSize(out + "dialog-error-long.png").second, 162);
    // The main window in the geometry of its frame mode on the 800 x 800 offscreen work area.
    EXPECT_EQ(PngSize(out + "main-work-area.png"), std::make_pair(800, 800));
    EXPECT_EQ(PngSize(out + "main-single-mode.png"), std::make_pair(640, 420));
    EXPECT_EQ(PngSize(out + "main-min-window.png"), std::make_pair(640, 400));
    EXPECT_EQ(PngSize(out + "status-bar.png").second, 26);
    EXPECT_EQ(PngSize(out + "lock-screen.png"), std::make_pair(473, 269));
    EXPECT_EQ(PngSize(out + "keyboard-caps-on.png"), std::make_pair(324, 123));
}

TEST(Gallery, ScaleOptionWritesOnlyThatScale)
{
    TTempDir dir;
    ASSERT_EQ(RunGallery(dir.Dir() + "out --scale 2").status, 0);
    // Twice the 352 x 71 that the test above expects at scale 1.
    EXPECT_EQ(PngSize(dir.Dir() + "out/wait-window@2x.png"), std::make_pair(704, 142));
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "out/wait-window.png"));
}

TEST(Gallery, CaseFileGivesMeasuresAndPictures)
{
    TTempDir dir;
    dir.WriteBytes("case.json", R"({"controls": [
        {"name": "two-lines", "type": "markup", "text": "第一行<BR>第二行"},
        {"name": "one-line", "type": "markup", "text": "确认<RED>退出系统</C>吗?"},
        {"name": "lamp", "type": "TRbLinkState", "size": [24, 12], "properties": {"Linked": true, "LsLight": 3}},
        {"name": "tips", "type": "TGxHTMLLabel", "text": "a<BR>b", "after": {"Caption": "a<BR>b<BR>c"}},
        {"name": "dialog", "type": "Tfrm_Dialog", "text": "一<BR>二", "properties": {"Kind": 2}}
    ]})");
    const TRun run = RunGallery(dir.Dir() + "out --scale 1 --case " + dir.Dir() + "case.json");
    ASSERT_EQ(run.status, 0) << run.output;
    const nlohmann::json report = nlohmann::json::parse(run.output);
    const nlohmann::json& m = report.at("measures");
    // Five controls at one scale give five entries, and the indexes below count on the order of
    // the case file. The assertion must come first, since indexing a const JSON array past its end
    // is undefined.
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].at("lineCount"), 2);
    EXPECT_EQ(m[1].at("lineCount"), 1);
    EXPECT_EQ(m[2].at("size"), nlohmann::json::array({24, 12}));
    EXPECT_EQ(m[2].at("properties").at("LsLight"), 3);
    // Auto-size grows the label by a line and its spacing when the caption changes after painting.
    EXPECT_GT(m[3].at("sizeAfter")[1].get<int>(), m[3].at("size")[1].get<int>());
    EXPECT_EQ(m[4].at("lineCount"), 2);
    EXPECT_EQ(m[4].at("properties").at("Kind"), 2);
    EXPECT_GT(PngSize(dir.Dir() + "out/tips-after.png").first, 0);
    EXPECT_EQ(PngSize(dir.Dir() + "out/lamp.png"), std::make_pair(24, 12));
}

TEST(Gallery, BothScalesJoinTheirMeasures)
{
    TTempDir dir;
    dir.WriteBytes("case.json", R"({"controls": [{"name": "m", "type": "markup", "text": "a<BR>b"}]})");
    // Without --scale the program renders at both, so one control gives two entries, scale 1
    // first.
    const TRun run = RunGallery(dir.Dir() + "out --case " + dir.Dir() + "case.json");
    ASSERT_EQ(run.status, 0);
    const nlohmann::json m = nlohmann::json::parse(run.output).at("measures");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].at("scale"), 1);
    EXPECT_EQ(m[1].at("scale"), 2);
    EXPECT_EQ(m[1].at("lineCount"), 2);
}

TEST(Gallery, UsageErrorsExitWithTwo)
{
    TTempDir dir;
    dir.WriteBytes("bad.json", "{\"controls\": [");
    // Under out/ this name would lead to x.png in the temporary directory itself, which is checked
    // after the loop.
    dir.WriteBytes("escape.json", R"({"controls": [{"name": "../x", "type": "markup", "text": "a"}]})");
    dir.WriteBytes("type.json", R"({"controls": [{"name": "x", "type": "QWidget"}]})");
    dir.WriteBytes("prop.json", R"({"controls": [{"name": "x", "type": "TGxPanel", "properties": {"NoSuch": 1}}]})");
    const std::string out = dir.Dir() + "out";
    // In order: no output directory, a scale that is not offered, an option without its value, an
    // unknown option, a second directory, a skin folder and a case file that do not exist, and
    // then the four case files written above.
    for (const std::string& arguments :
         {std::string(), out + " --scale 3", out + " --scale", out + " --bogus", out + " other", out + " --skin " + dir.Dir() + "none",
          out + " --case " + dir.Dir() + "missing.json", out + " --case " + dir.Dir() + "bad.json",
          out + " --case " + dir.Dir() + "escape.json", out + " --case " + dir.Dir() + "type.json",
          out + " --scale 1 --case " + dir.Dir() + "prop.json"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(RunGallery(arguments).status, 2);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "x.png"));
    // Asking for help is no error, and the text must come on standard output, since RunGallery
    // drops the error output.
    const TRun help = RunGallery("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: tradeshell-gallery OUTDIR"), std::string::npos);
}

TEST(Gallery, BrokenSkinIsARenderingFailure)
{
    TTempDir dir;
    // The file exists but its XML ends inside open elements, so the failure comes from reading the
    // skin. That gives status 1, while a skin folder that is not there gives 2, as the test above
    // expects.
    dir.WriteBytes("Skins/Skin.xml", "<skins><scheme id=\"default\">");
    EXPECT_EQ(RunGallery(dir.Dir() + "out --scale 1 --skin " + dir.Dir() + "Skins").status, 1);
}

} // namespace
} // namespace tradeshell::test
