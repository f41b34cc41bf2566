#pragma once

#include "hl-desktop/manager/discovery.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {

class Discovery : public testing::Test {
protected:
    // A file that passes for a program.
    std::filesystem::path install(std::string_view stem) const {
        const auto path =
            root / platform::path_from_utf8(fmt::format("{}{}", stem, platform::executable_suffix()));
        test::must(platform::create_folders(path.parent_path()));
        test::must(platform::write_file(path, ""));
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    std::vector<std::string> discovered_names() const {
        std::vector<std::string> names;
        for (const auto& [name, program] : discover_modules(options)) names.push_back(name);
        return names;
    }

    test::TempDir root;
    ManagerOptions options{.module_dirs = {root.path()}};
};

}  // namespace hl::desktop
