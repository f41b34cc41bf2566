/*
 * Shows the state of modules in a small window of the program's own. Both functions end in one
 * script call that sets a module's row; showing first opens the window or brings it forward.
 * Without a window that call does nothing, so an update alone never opens one.
 */
#include "hl-desktop/shell/windows/module_alert_window.h"

#include "hl-base/json_writer.h"
#include "hl-base/log.h"
#include "hl-desktop/shell/context/window_names.h"
#include "hl-desktop/shell/windows/own_page.h"

namespace hl::desktop {
namespace {

constexpr log::Target kLog{"hl_desktop_lib::module_alert_ui"};

constexpr OwnPage kPage{.label = kModuleAlertWindow,
                        .scheme = kModuleAlertScheme,
                        .script_object = "__hlModuleAlert",
                        .title = "Horalog",
                        .width = 440,
                        .height = 320};

}  // namespace

void show_module_alert_window(Toolkit& toolkit, PageHandler& handler, const ModuleAlert& alert) {
    const auto created = kPage.show(toolkit, handler);
    if (!created) return kLog.warn("Failed to create module-alert window: {}", created.error());
    update_module_alert(toolkit, alert);
    // Logged only for a new window, not for each alert that reaches an open one.
    if (*created) kLog.info("Opened module-alert window for {}", alert.module);
}

void update_module_alert(Toolkit& toolkit, const ModuleAlert& alert) {
    // JSON strings serve as script literals, so quotes and line breaks in a message arrive as
    // text.
    kPage.call(toolkit, "setStatus",
               {json::to_text(alert.module), json::to_text(alert.message),
                json::to_text(alert.ok ? "ok" : "warning")});
}

}  // namespace hl::desktop
