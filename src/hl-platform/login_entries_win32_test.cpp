#include "hl-platform/login_entries.h"

#include <array>

#include "hl-base/crypto.h"
#include "hl-platform/system_win32.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::must;

constexpr const wchar_t* kApprovalKey =
    LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run)";

// As the system's settings write it: 2 for on and 3 for off, then the time of the change.
void switch_in_settings(const std::string& name, BYTE state) {
    const std::array<BYTE, 12> value{state};
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kApprovalKey, widen(name).c_str(), REG_BINARY,
                                value.data(), static_cast<DWORD>(value.size())),
              ERROR_SUCCESS);
}

bool has_switch(const std::string& name) {
    return ::RegGetValueW(HKEY_CURRENT_USER, kApprovalKey, widen(name).c_str(), RRF_RT_ANY, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS;
}

TEST(LoginEntries, HeedTheUsersSwitchInTheSystemsSettingsUntilTheyAreEnabledAgain) {
    LoginEntries entries;
    const std::string name = "horalog-test-" + random_uuid();
    must(entries.enable(name, "bare --flag"));

    switch_in_settings(name, 3);
    EXPECT_FALSE(must(entries.is_enabled(name)));
    EXPECT_EQ(must(entries.command(name)), "bare --flag");
    switch_in_settings(name, 2);
    EXPECT_TRUE(must(entries.is_enabled(name)));

    switch_in_settings(name, 3);
    must(entries.enable(name, "bare --flag"));
    EXPECT_TRUE(must(entries.is_enabled(name)));
    EXPECT_FALSE(has_switch(name));

    switch_in_settings(name, 3);
    must(entries.remove(name));
    EXPECT_FALSE(has_switch(name));
    EXPECT_EQ(must(entries.command(name)), std::nullopt);
}

}  // namespace
}  // namespace hl::platform
