// One QApplication on the offscreen platform for the whole test program, made on the main thread
// before the first test, with the kit's font substitutions so that texts measure the same
// everywhere.
#include "kit/Fonts.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class TQtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        tradeshell::kit::InstallFontSubstitutions();
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[12] = "shell_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace
