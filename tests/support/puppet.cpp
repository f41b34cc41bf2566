/*
 * Copies the puppet program to a chosen path and talks to it through two files beside the copy.
 * The script goes in through one, and the notes of its runs are read back from the other.
 */
#include "support/puppet.h"

#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::test {

namespace fs = std::filesystem;

Puppet::Puppet(const fs::path& stem, std::string_view script)
    : path_(fs::path(stem) += platform::executable_suffix()) {
    must(platform::create_folders(path_.parent_path()));
    // The original is expected in the folder of the running test. copy_file throws if the target
    // exists, so each puppet needs a path of its own.
    fs::copy_file(
        must(platform::current_executable()).replace_filename("puppet") += platform::executable_suffix(),
        path_);
    set_script(script);
}

void Puppet::set_script(std::string_view script) const {
    must(platform::write_file(fs::path(path_).replace_extension(".script"), script));
}

std::vector<Puppet::Run> Puppet::runs() const {
    // Before the first run there is no file, which reads as no runs.
    const std::string notes = platform::read_file(fs::path(path_).replace_extension(".runs")).value_or("");
    auto lines = split(notes, "\n");
    // What follows the last newline is either empty or a note still being written.
    lines.pop_back();
    std::vector<Run> runs;
    for (const std::string_view line : lines) {
        // The first field is the process id, the others are the arguments: 42, status and -v give
        // pid 42 with two arguments.
        const auto fields = split(line, "\x1F");
        runs.push_back(
            {parse_integer<std::uint32_t>(fields.front()).value(), {fields.begin() + 1, fields.end()}});
    }
    return runs;
}

Puppet::Run Puppet::wait_for_run(std::size_t number) const {
    if (!eventually([&] { return runs().size() >= number; })) {
        throw std::runtime_error(fmt::format("{} had no run {}", path_, number));
    }
    return runs()[number - 1];
}

}  // namespace hl::test
