// One TApplication on the offscreen platform for the whole test program, made on the main thread
// before the first test.
#include "startup/gui/Application.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TQtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<tradeshell::TApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[18] = "startup_gui_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<tradeshell::TApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace
