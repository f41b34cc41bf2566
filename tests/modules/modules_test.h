/*
 * A fixture that writes the daemon's config into a temporary home and reads its log back. Tests
 * fill `folder`, call configure and then start a daemon on `home`.
 */
#pragma once

#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::test {

class Modules : public testing::Test {
protected:
    // `list` is the inside of the autostart array.
    void configure(std::string_view list) const {
        must(platform::create_folders(home.desktop_config().parent_path()));
        must(platform::write_file(
            home.desktop_config(),
            fmt::format("port = 5600\ndiscovery_paths = ['{}']\n"
                        "[autostart]\nenabled = false\nminimized = true\nmodules = [{}]\n",
                        folder, list)));
    }

    [[nodiscard]] std::string log() const { return platform::read_file(home.desktop_log()).value_or(""); }

    // A failure shows the whole log.
    [[nodiscard]] testing::AssertionResult comes_to_log(std::string_view text) const {
        if (eventually([&] { return contains(log(), text); })) return testing::AssertionSuccess();
        return testing::AssertionFailure() << log();
    }

    TempHome home;
    // Built from `home`, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    std::filesystem::path folder = home.path() / "modules";
};

}  // namespace hl::test
