// tradeshell-gallery: renders every window of the shell and every control of the kit offscreen to
// PNG files, at scale 1 and 2, for the documentation, for skin designers and for tests.
#include "CaseRunner.h"
#include "GalleryOptions.h"
#include "Pictures.h"
#include "Snapshot.h"

#include "kit/Fonts.h"
#include "kit/Theme.h"
#include "skins/SkinService.h"
#include "startup/gui/SystemColors.h"

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

using namespace tradeshell;
using namespace tradeshell::gallery;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& why)
{
    std::fprintf(stderr, "tradeshell-gallery: %s\n%s", why.c_str(), kGalleryUsage);
    return kExitUsage;
}

// The offscreen platform's notes about raise() and window masks say nothing about the pictures.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (message.startsWith(QLatin1String("This plugin does not support")) || message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

int Failure(const std::string& why)
{
    std::fprintf(stderr, "tradeshell-gallery: %s\n", why.c_str());
    return kExitFailure;
}

// The Users/ folder beside the skin folder when there is one, so that its Skin.ini picks the scheme.
std::string UsersDirFor(const std::string& skinDir, const QTemporaryDir& fallback)
{
    std::error_code ignored;
    const std::filesystem::path users = std::filesystem::path(skinDir).parent_path().parent_path() / "Users";
    if (std::filesystem::is_directory(users, ignored)) return users.string() + "/";
    return fallback.path().toStdString() + "/";
}

constexpr int kScreenSide = 800;

// The offscreen platform with one screen of 800 x 800 device-independent pixels at the scale, so
// that windows sized from the screen (the main window) come out the same at both scales. The
// platform's screen is given in device pixels. The file is read when the application starts.
void UseOffscreenScreen(const QTemporaryDir& dir, int scale)
{
    const std::string path = dir.filePath(QStringLiteral("offscreen.json")).toStdString();
    const int side = kScreenSide * scale;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return; // the platform's own screen then
    std::fprintf(file, R"({"screens": [{"name": "gallery", "x": 0, "y": 0, "width": %d, "height": %d}]})", side, side);
    std::fclose(file);
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
}

// One scale in this process: the scale factor must be set before the application exists.
int RunAtScale(const TGalleryOptions& options, int scale, char* programName)
{
    setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    const char* platform = getenv("QT_QPA_PLATFORM");
    QTemporaryDir platformDir;
    if ((!platform || std::string(platform) == "offscreen") && platformDir.isValid()) UseOffscreenScreen(platformDir, scale);
    else if (!platform) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietMessages);
    int argc = 1;
    char* argv[] = {programName, nullptr};
    QApplication app(argc, argv);
    kit::InstallFontSubstitutions();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(kit::PointsToPixels(9));
    QApplication::setFont(font);

    try {
        QTemporaryDir usersFallback;
        std::unique_ptr<TSkinService> skins;
        if (!options.skinDir.empty()) {
            skins = std::make_unique<TSkinService>(options.skinDir, UsersDirFor(options.skinDir, usersFallback));
            InstallSystemColors(*skins, QApplication::palette());
            kit::TKitTheme::Instance().Load(*skins);
        }
        TSnapshot snapshot(QString::fromStdString(options.outDir), scale);
        if (!options.caseFile.empty()) {
            const std::vector<TCaseControl> controls = LoadCaseFile(QString::fromStdString(options.caseFile));
            const QJsonArray measures = RunCases(controls, snapshot);
            std::fputs(QJsonDocument(QJsonObject{{"measures", measures}}).toJson().constData(), stdout);
        } else {
            RenderStandardPictures(snapshot);
            for (const QString& name : snapshot.Written()) std::printf("%s\n", name.toUtf8().constData());
        }
    } catch (const ECaseError& e) {
        std::fprintf(stderr, "tradeshell-gallery: %s\n", e.what());
        return kExitUsage;
    } catch (const std::exception& e) {
        return Failure(std::string("rendering failed: ") + e.what());
    }
    std::fflush(stdout);
    return 0;
}

struct TChildResult {
    int status = kExitFailure;
    std::string output;
};

// Runs this program again for one scale; its standard output is collected.
TChildResult RunChild(const TGalleryOptions& options, int scale)
{
    TChildResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<std::string> arguments = ArgumentsForScale(options, scale);
        std::vector<char*> argv{const_cast<char*>("tradeshell-gallery")};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(kExitFailure);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) result.output.append(buffer, size_t(got));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : kExitFailure;
    return result;
}

// Both scales: one child process each, their reports joined.
int RunEveryScale(const TGalleryOptions& options)
{
    QJsonArray measures;
    for (int scale : options.scales) {
        const TChildResult child = RunChild(options, scale);
        if (options.caseFile.empty()) {
            std::fputs(child.output.c_str(), stdout);
        } else if (child.status == 0) {
            const QJsonDocument report = QJsonDocument::fromJson(QByteArray::fromStdString(child.output));
            for (const QJsonValue& entry : report.object()["measures"].toArray()) measures.append(entry);
        }
        if (child.status != 0) return child.status;
    }
    if (!options.caseFile.empty())
        std::fputs(QJsonDocument(QJsonObject{{"measures", measures}}).toJson().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const TParsedArguments parsed = ParseGalleryArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return UsageError(parsed.error);
    const TGalleryOptions& options = parsed.options;
    if (options.help) {
        std::fputs(kGalleryUsage, stdout);
        return 0;
    }
    std::error_code error;
    if (!options.skinDir.empty() && !std::filesystem::is_directory(options.skinDir, error))
        return UsageError("--skin: no folder " + options.skinDir);
    if (!options.caseFile.empty()) {
        try {
            LoadCaseFile(QString::fromStdString(options.caseFile));
        } catch (const ECaseError& e) {
            std::fprintf(stderr, "tradeshell-gallery: %s\n", e.what());
            return kExitUsage;
        }
    }
    std::filesystem::create_directories(options.outDir, error);
    if (!std::filesystem::is_directory(options.outDir, error)) return Failure("cannot make the folder " + options.outDir);

    if (options.scales.size() > 1) return RunEveryScale(options);
    return RunAtScale(options, options.scales.front(), argv[0]);
}
