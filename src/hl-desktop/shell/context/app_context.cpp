#include "hl-desktop/shell/context/app_context.h"

#include "hl-desktop/shell/context/window_names.h"
#include "hl-program/fatal.h"

namespace hl::desktop {
namespace {

std::vector<GrantedPermissions> build_grants() {
    const AccessGrant main_windows{.window_patterns = {kMainWindow, kModuleAlertWindow}};
    const AccessGrant update_progress_window{.window_patterns = {kUpdateProgressWindow}};
    // Any program on this computer can serve such a page, so it gets no more than a browser would give it.
    const AccessGrant dashboard_origin{.remote_origin = UrlPattern{"http", "localhost", "*", "/*"},
                                       .window_patterns = {kMainWindow}};
    return {
        {main_windows,
         {"opener:default", "allow-greet", "allow-open-external", "allow-get-autostart-enabled",
          "allow-set-autostart-enabled"}},
        {update_progress_window, {"allow-close-update-progress", "allow-restart-app"}},
        {dashboard_origin, {"allow-open-external", "core:webview:allow-set-webview-zoom"}},
    };
}

}  // namespace

AppContext build_app_context() {
    return {
        .config = {.product_name = "hl-desktop",
                   .version = HL_VERSION,
                   .identifier = "example.horalog.desktop",
                   .support_url = HL_SUPPORT_URL,
                   .updater = {.endpoint = HL_UPDATE_ENDPOINT,
                               .pubkey = HL_UPDATE_PUBKEY,
                               .platform = HL_UPDATE_PLATFORM}},
        .access = program::or_fatal_stop(CommandAccessTable::resolve(build_manifests(), build_grants()),
                                         "Failed to create the application context"),
    };
}

}  // namespace hl::desktop
