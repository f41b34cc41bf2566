#include "hl-platform/login_entries.h"

#include <algorithm>

#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"

namespace hl::platform {
namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";

IoResult<std::filesystem::path> entry_path(std::string_view name) {
    const auto folder = roaming_app_data_folder();
    if (!folder) return fail(IoError(std::errc::invalid_argument, "there is no configuration folder"));
    return *folder / "autostart" / fmt::format("{}.desktop", name);
}

IoResult<std::optional<std::string>> read_entry(const std::filesystem::path& path) {
    auto text = read_file(path);
    if (text) return std::move(*text);
    if (text.error().is_not_found()) return std::nullopt;
    return fail(text.error());
}

// A line of an entry's file. Only those of the main group have a key.
struct Line {
    std::string_view text, key, value;

    [[nodiscard]] bool switches_off() const {
        return (key == "Hidden" && value == "true") ||
               (key == "X-GNOME-Autostart-enabled" && value == "false");
    }
};

std::vector<Line> lines_of(std::string_view file) {
    std::vector<Line> lines;
    bool in_group = false;
    for (const std::string_view text : split(trim_end(file), "\n")) {
        Line& line = lines.emplace_back(Line{.text = text});
        if (text.starts_with('[')) in_group = trim(text) == kGroup;
        if (const auto equals = text.find('='); in_group && equals != std::string_view::npos) {
            line.key = trim(text.substr(0, equals));
            line.value = trim(text.substr(equals + 1));
        }
    }
    return lines;
}

// What has a meaning of its own inside the quoted program of an Exec line. The format escapes twice, once for
// the quotes and once for the file.
constexpr std::pair<std::string_view, std::string_view> kEscapes[] = {
    {"\\", R"(\\\\)"}, {"$", R"(\\$)"}, {"`", R"(\\`)"}, {"%", "%%"}};

enum class Direction { ToExec, FromExec };

std::string convert_command(std::string_view command, Direction direction) {
    const std::size_t quote = command.starts_with('"') ? command.find('"', 1) : std::string_view::npos;
    if (quote == std::string_view::npos) return std::string(command);
    std::string converted;
    std::string_view program = command.substr(0, quote);
    const auto convert_one = [&](auto escape) {
        if (direction == Direction::FromExec) std::swap(escape.first, escape.second);
        if (!consume_prefix(program, escape.first)) return false;
        converted += escape.second;
        return true;
    };
    while (!program.empty()) {
        if (std::ranges::any_of(kEscapes, convert_one)) continue;
        converted += program.front();
        program.remove_prefix(1);
    }
    return converted.append(command.substr(quote));
}

}  // namespace

Result<std::optional<std::string>, LoginCommandError> LoginEntries::command(std::string_view name) const {
    const auto path = entry_path(name);
    if (!path) return fail(LoginCommandError{LoginCommandError::Step::OpenEntries, path.error()});
    const auto file = read_entry(*path);
    if (!file) return fail(LoginCommandError{LoginCommandError::Step::ReadEntry, file.error()});
    if (!*file) return std::nullopt;
    for (const Line& line : lines_of(**file)) {
        if (line.key == "Exec") return convert_command(line.value, Direction::FromExec);
    }
    return std::nullopt;
}

IoResult<bool> LoginEntries::is_enabled(std::string_view name) const {
    HL_TRY_ASSIGN(const auto file, entry_path(name).and_then(read_entry));
    return file && std::ranges::none_of(lines_of(*file), &Line::switches_off);
}

IoResult<> LoginEntries::enable(std::string_view name, std::string_view command) {
    HL_TRY_ASSIGN(const auto path, entry_path(name));
    HL_TRY_ASSIGN(auto old_file, read_entry(path));
    if (!old_file || !contains(*old_file, kGroup)) {
        old_file = fmt::format("{}\nType=Application\nName={}\nTerminal=false\n", kGroup, name);
    }
    // The other lines stay: the desktop's settings keep such things as a start delay there.
    std::string file;
    for (const Line& line : lines_of(*old_file)) {
        if (line.key == "Exec" || line.switches_off()) continue;
        file += fmt::format("{}\n", line.text);
        if (trim(line.text) == kGroup) {
            file += fmt::format("Exec={}\n", convert_command(command, Direction::ToExec));
        }
    }
    HL_TRY(create_folders(path.parent_path()));
    return write_file_atomic(path, file);
}

IoResult<> LoginEntries::remove(std::string_view name) {
    auto removed = entry_path(name).and_then(remove_file);
    if (!removed && removed.error().is_not_found()) return {};
    return removed;
}

}  // namespace hl::platform
