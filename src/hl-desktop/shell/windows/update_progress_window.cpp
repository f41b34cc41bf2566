#include "hl-desktop/shell/windows/update_progress_window.h"

#include <algorithm>

#include "hl-base/json_writer.h"
#include "hl-base/log.h"
#include "hl-base/number.h"
#include "hl-desktop/shell/context/window_names.h"
#include "hl-desktop/shell/windows/own_page.h"

namespace hl::desktop {
namespace {

constexpr log::Target kLog{"hl_desktop_lib::updater_ui"};

constexpr OwnPage kPage{.label = kUpdateProgressWindow,
                        .scheme = kUpdateScheme,
                        .script_object = "__hlUpdate",
                        .title = "Horalog Update",
                        .width = 420,
                        .height = 240,
                        .resizable = false};

bool bring_forward(Toolkit& toolkit) {
    Window* window = toolkit.find_window(kPage.label);
    if (window) window->bring_forward();
    return window != nullptr;
}

}  // namespace

void show_update_progress_window(Toolkit& toolkit, PageHandler& handler, std::string_view version) {
    const auto created = kPage.show(toolkit, handler);
    if (!created) return kLog.warn("Failed to create update progress window: {}", created.error());
    kPage.call(toolkit, "setVersion", {json::to_text(version)});
    if (!*created) return;
    set_update_status(toolkit, "Starting download…");
    kLog.info("Opened update progress window for v{}", version);
}

void close_update_progress_window(Toolkit& toolkit) {
    if (Window* window = toolkit.find_window(kPage.label)) window->close();
}

void set_update_progress(Toolkit& toolkit, double percent, std::uint64_t downloaded,
                         std::optional<std::uint64_t> total) {
    kPage.call(toolkit, "setProgress",
               {format_double_plain(std::clamp(percent, 0.0, 100.0)), json::to_text(downloaded),
                json::to_text(total)});
}

void set_update_status(Toolkit& toolkit, std::string_view text) {
    kPage.call(toolkit, "setStatus", {json::to_text(text), "null"});
}

void set_update_installing(Toolkit& toolkit) {
    kPage.call(toolkit, "setInstalling", {});
}

bool set_update_ready(Toolkit& toolkit) {
    kPage.call(toolkit, "setReady", {});
    return bring_forward(toolkit);
}

bool set_update_error(Toolkit& toolkit, std::string_view message) {
    kPage.call(toolkit, "setError", {json::to_text(message)});
    return bring_forward(toolkit);
}

}  // namespace hl::desktop
