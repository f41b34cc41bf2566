/*
 * Connects what pages ask for with the commands, the system's opener and the Downloads folder.
 * Commands pass through as JSON text in both directions. A download is first given a path or
 * declined, and its end is reported later; a failure at either point is shown to the user.
 */
#include "hl-desktop/shell/windows/page_requests.h"

#include "hl-base/json_reader.h"
#include "hl-base/json_writer.h"
#include "hl-desktop/logging.h"
#include "hl-platform/known_folders.h"
#include "hl-platform/path.h"

namespace hl::desktop {

namespace fs = std::filesystem;

Result<std::string> PageRequests::invoke(const Caller& caller, std::string_view command,
                                         std::string_view arguments) {
    // Text that is not JSON becomes null, so a command that needs an argument refuses it, while
    // one that needs none still runs.
    HL_TRY_ASSIGN(const json::Value result,
                  invoke_handler(context_, caller, command, json::parse(arguments).value_or(nullptr)));
    return json::to_text(result);
}

void PageRequests::on_new_window_request(std::string_view url) {
    // There is no call to reject here, so the log is the only place for the reason.
    if (const auto opened = open_allowed_url(context_, url); !opened) {
        kDesktopLog.warn("Failed to open URL in browser: {}", opened.error());
    }
}

std::optional<fs::path> PageRequests::on_download_request(const fs::path& proposed) {
    const auto downloads = platform::downloads_folder();
    // Reserved names are not given back, even if the download fails, so a second try gets the next
    // number.
    const auto path =
        downloads ? sanitize_download_name(reserved_names_, *downloads, proposed) : fail("unknown path");
    if (!path) {
        kDesktopLog.warn("Cannot save download: {}", path.error());
        show_export_failure(fmt::format("Cannot save export to Downloads: {}", path.error()));
        // No path means that the download is declined.
        return std::nullopt;
    }
    kDesktopLog.info("Saving download to {}", *path);
    return *path;
}

void PageRequests::on_download_end(const std::optional<fs::path>& saved) {
    kDesktopLog.info("Download finished: success={} path={}", saved.has_value(),
                     saved ? fmt::format("Some({})", platform::path_quoted(*saved)) : "None");
    if (saved) return;
    show_export_failure(
        "The native downloader reported a failure. A complete backup could not be confirmed. Check Downloads "
        "and "
        "available disk space before retrying.");
}

void PageRequests::show_export_failure(std::string message) {
    context_.toolkit.show_dialog({Dialog::Kind::Error, "Export failed", std::move(message)});
}

}  // namespace hl::desktop
