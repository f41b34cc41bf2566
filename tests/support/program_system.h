// What driving a program from outside needs of the operating system.
#pragma once

#include <cstdint>
#include <filesystem>

#include "hl-platform/child_process.h"

namespace hl::test {

// The variables that move a user's folders into `root`, and where they then lie.
struct HomeLayout {
    std::filesystem::path profile;
    std::filesystem::path local_app_data;
    std::filesystem::path roaming_app_data;
    platform::EnvironmentChanges variables;
};
[[nodiscard]] HomeLayout home_layout(const std::filesystem::path& root);

enum class StopRequest { Interrupt, Terminate };
void send_stop_request(std::uint32_t process_id, StopRequest request);

// As a crash would: its descendants are left to look after themselves.
void kill_process_alone(std::uint32_t process_id);

// False too for a process that has ended and waits to be reaped.
[[nodiscard]] bool is_process_alive(std::uint32_t process_id);

}  // namespace hl::test
