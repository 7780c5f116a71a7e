// Embedded mode's re-activation: the shell's windows that were on show when the application went
// inactive come back when it is active again; unnamed windows and windows hidden on purpose do not,
// and nothing happens before the first activation or outside embedded mode.
#include "MainWindowTestSupport.h"

#include "shell/ApplicationActivation.h"


namespace tradeshell::test {
namespace {

struct TActivationCase {
    const char* name;
    bool embedded;
    bool activated;
    bool restores;
};

class ApplicationActivationTest : public MainWindowTest, public ::testing::WithParamInterface<TActivationCase> {};

TEST_P(ApplicationActivationTest, BringsBackWhatShowedBeforeTheApplicationWentInactive)
{
    const TActivationCase& c = GetParam();
    Services().DataStore().SetString("ParentHandle", c.embedded ? "4711" : "0");
    // A window that was never shown was never activated.
    Tfrm_Main& window = c.activated ? Shown() : Window();
    if (c.activated) {
        window.activateWindow();
        ASSERT_TRUE(RunUntil([&] { return window.Activated(); }));
    }
    ASSERT_EQ(window.Activated(), c.activated);
    auto* activation = window.findChild<TApplicationActivation*>("ApplicationActivation");
    ASSERT_NE(activation, nullptr);

    QWidget minimised, hiddenOnPurpose, unnamed, hiddenLater;
    minimised.setObjectName("frm_Quote");
    hiddenOnPurpose.setObjectName("frm_Order");
    hiddenLater.setObjectName("frm_Later");
    for (QWidget* widget : {&minimised, &hiddenOnPurpose, &unnamed}) widget->show();
    activation->ApplicationEventsDeactivate();

    // Meanwhile one is minimised and the shell hides two.
    minimised.showMinimized();
    hiddenOnPurpose.hide();
    unnamed.hide();
    activation->ApplicationEventsActivate();

    EXPECT_EQ(!minimised.isMinimized(), c.restores);
    EXPECT_FALSE(hiddenOnPurpose.isVisible());
    EXPECT_FALSE(unnamed.isVisible());
    EXPECT_FALSE(hiddenLater.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Activation, ApplicationActivationTest,
                         ::testing::Values(TActivationCase{"EmbeddedAndActivated", true, true, true},
                                           TActivationCase{"NotActivatedYet", true, false, false},
                                           TActivationCase{"NotEmbedded", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tradeshell::test
