#pragma once

#include <map>
#include <set>

#include "hl-platform/login_entries.h"

namespace hl::desktop {

// Entries in memory, on a system that can be made to misbehave.
struct FakeLoginEntries final : platform::LoginEntries {
    enum class Fault { None, CannotRead, CannotWrite, IgnoresWrites };

    Result<std::optional<std::string>, platform::LoginCommandError> command(
        std::string_view name) const override {
        const auto found = commands.find(name);
        return found == commands.end() ? std::nullopt : std::optional(found->second);
    }
    platform::IoResult<bool> is_enabled(std::string_view name) const override {
        if (fault == Fault::CannotRead) return denied();
        return commands.contains(name) && !switched_off.contains(name);
    }
    platform::IoResult<> enable(std::string_view name, std::string_view text) override {
        if (fault == Fault::CannotWrite) return denied();
        if (fault != Fault::IgnoresWrites) commands[std::string(name)] = text;
        return {};
    }
    platform::IoResult<> remove(std::string_view name) override {
        if (fault == Fault::CannotWrite) return denied();
        commands.erase(std::string(name));
        return {};
    }

    static tl::unexpected<platform::IoError> denied() {
        return fail(platform::IoError(std::errc::permission_denied, "denied"));
    }

    using Commands = std::map<std::string, std::string, std::less<>>;
    Commands commands;
    std::set<std::string, std::less<>> switched_off;
    Fault fault = Fault::None;
};

}  // namespace hl::desktop
