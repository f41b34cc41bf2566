#pragma once

#include "hl-desktop/shell/windows/download_name.h"
#include "hl-desktop/shell/windows/invoke_commands.h"
#include "hl-desktop/shell/windows/window.h"

namespace hl::desktop {

// Answers the pages of all windows. Downloads go to the user's Downloads folder without a question.
class PageRequests final : public PageHandler {
public:
    explicit PageRequests(CommandContext context) : context_(std::move(context)) {}

    Result<std::string> invoke(const Caller& caller, std::string_view command,
                               std::string_view arguments) override;
    void on_new_window_request(std::string_view url) override;
    std::optional<std::filesystem::path> on_download_request(const std::filesystem::path& proposed) override;
    void on_download_end(const std::optional<std::filesystem::path>& saved) override;

private:
    void show_export_failure(std::string message);

    CommandContext context_;
    ReservedNames reserved_names_;
};

}  // namespace hl::desktop
