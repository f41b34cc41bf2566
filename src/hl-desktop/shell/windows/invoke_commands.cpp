/*
 * Runs the commands that pages call by name. A call is looked up in a fixed table, checked against
 * the access table for its caller, and handed to a function that decodes its own arguments and
 * answers with JSON or an error text. The functions keep no state: what they change lies behind
 * the references in the context.
 */
#include "hl-desktop/shell/windows/invoke_commands.h"

#include "hl-base/json_reader.h"
#include "hl-base/record.h"
#include "hl-desktop/logging.h"
#include "hl-desktop/shell/windows/update_progress_window.h"
#include "hl-platform/path.h"

namespace hl::desktop {
namespace {

using Answer = Result<json::Value>;

// Holds only references and views, so it must not outlive the call it describes.
struct Call {
    const CommandContext& context;
    const Caller& caller;
    std::string_view command;
    const json::Value& arguments;

    template <class T>
    [[nodiscard]] Result<T> argument(std::string_view name) const {
        const json::Value* value = arguments.find(name);
        if (!value) return fail("missing argument `{}` for command `{}`", name, command);
        // Types are not converted: the string "true" is refused where a bool is wanted, and the
        // error names the argument and the command.
        auto decoded = json::from_value<T>(*value);
        if (!decoded)
            return fail("invalid argument `{}` for command `{}`: {}", name, command, decoded.error());
        return std::move(*decoded);
    }
};

Answer greet(const Call& call) {
    HL_TRY_ASSIGN(const auto name, call.argument<std::string>("name"));
    return fmt::format("Hello, {}! You've been greeted from C++!", name);
}

Answer restart_app(const Call& call) {
    kDesktopLog.info("Restart requested from update progress dialog.");
    call.context.toolkit.leave({.restart = true});
    // An empty answer reaches the page as `null`.
    return {};
}

Answer close_update_progress(const Call& call) {
    kDesktopLog.info("Closing update progress dialog without restarting.");
    // Does no harm when the window is not open; the answer is `null` all the same.
    close_update_progress_window(call.context.toolkit);
    return {};
}

Answer get_autostart_enabled(const Call& call) {
    return call.context.autostart.read_autostart_state();
}

Answer set_autostart_enabled(const Call& call) {
    HL_TRY_ASSIGN(const bool enabled, call.argument<bool>("enabled"));
    // A failure returns here, so the listener below hears only of changes that were made.
    HL_TRY(call.context.autostart.set_autostart(enabled));
    call.context.on_autostart_change();
    return enabled;
}

Answer open_external(const Call& call) {
    HL_TRY_ASSIGN(const auto url, call.argument<std::string>("url"));
    kDesktopLog.info("Opening external URL in browser: {}", url);
    // A failure is only logged, and the page gets `null` either way. `open_url` below rejects the
    // call instead.
    if (const auto opened = call.context.toolkit.open_url(url); !opened) {
        kDesktopLog.warn("Failed to open URL in browser: {}", opened.error());
    }
    return {};
}

Answer set_webview_zoom(const Call& call) {
    HL_TRY_ASSIGN(const double factor, call.argument<double>("value"));
    // The page sends only the factor; the window is the caller's own. If it has gone meanwhile,
    // nothing happens.
    if (Window* window = call.context.toolkit.find_window(call.caller.window)) window->set_zoom(factor);
    return {};
}

Answer open_url(const Call& call) {
    HL_TRY_ASSIGN(const auto url, call.argument<std::string>("url"));
    HL_TRY(open_allowed_url(call.context, url));
    return {};
}

Answer reveal_item_in_dir(const Call& call) {
    HL_TRY_ASSIGN(const auto path, call.argument<std::string>("path"));
    HL_TRY(call.context.toolkit.reveal_path(platform::path_from_utf8(path)));
    return {};
}

// Names are compared whole, so the "plugin:" prefix is part of the name. A new command needs a row
// here and leave in the access table.
constexpr std::pair<std::string_view, Answer (*)(const Call&)> kCommands[] = {
    {"greet", greet},
    {"restart_app", restart_app},
    {"close_update_progress", close_update_progress},
    {"get_autostart_enabled", get_autostart_enabled},
    {"set_autostart_enabled", set_autostart_enabled},
    {"open_external", open_external},
    {"plugin:webview|set_webview_zoom", set_webview_zoom},
    {"plugin:opener|open_url", open_url},
    {"plugin:opener|reveal_item_in_dir", reveal_item_in_dir},
};

}  // namespace

Answer invoke_handler(const CommandContext& context, const Caller& caller, std::string_view command,
                      const json::Value& arguments) {
    for (const auto& [key, run] : kCommands) {
        if (key != command) continue;
        // Comes before any argument is decoded. A known command that is refused says "not allowed
        // here", an unknown one "not found".
        if (!context.access.allows(command, caller)) return fail("command `{}` is not allowed here", command);
        return run({context, caller, command, arguments});
    }
    return fail("command `{}` not found", command);
}

Result<> open_allowed_url(const CommandContext& context, std::string_view url) {
    // Shared by the command and by pages that ask for a new window, so both follow the same
    // patterns.
    if (!context.access.opener_allows(url)) return fail("addresses of this kind are not opened");
    return context.toolkit.open_url(url);
}

}  // namespace hl::desktop
