#include "hl-desktop/manager/front_end.h"

#include <gmock/gmock.h>

namespace hl::desktop {
namespace {

TEST(NotifyingFrontEnd, ShortensAlertsToNotifications) {
    struct Recorder : NotifyingFrontEnd {
        void show_module_states(const ModuleStates&) override {}
        void show_notification(const std::string& title, const std::string& message) override {
            shown.push_back(title + " / " + message);
        }
        std::vector<std::string> shown;
    } front_end;
    front_end.show_module_alert("hl-a", " Stopped. \r\nMore");
    front_end.show_module_recovery("hl-a");
    EXPECT_THAT(front_end.shown,
                testing::ElementsAre("Horalog / hl-a: Stopped.", "Horalog / hl-a: running again"));
}

}  // namespace
}  // namespace hl::desktop
