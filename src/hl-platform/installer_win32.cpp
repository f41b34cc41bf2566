#include "hl-platform/installer.h"

#include "hl-base/crypto.h"
#include "hl-platform/file_system.h"
#include "hl-platform/system_win32.h"

// These need windows.h before them.
#include <objbase.h>
#include <shellapi.h>

namespace hl::platform {
namespace {

// Through the shell, which can ask the user for the rights that an installer may need.
IoResult<> start(const std::filesystem::path& program) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.lpFile = program.c_str();
    request.lpParameters = L"/passive /restart";
    request.nShow = SW_SHOWNORMAL;
    const IoResult<> started = check(ShellExecuteExW(&request));
    if (SUCCEEDED(com)) CoUninitialize();
    return started;
}

// The temporary folder is the user's own. A started installer stays there, since it outlives us.
IoResult<> write_and_start(std::string_view content) {
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error) / ("horalog-update-" + random_uuid());
    HL_TRY(io_result(error));
    HL_TRY(create_folders(folder));
    const auto program = folder / "horalog-installer.exe";
    const IoResult<> started = write_file(program, content).and_then([&] { return start(program); });
    if (!started) static_cast<void>(remove_tree(folder));
    return started;
}

}  // namespace

Result<InstallerState> run_installer(std::string_view content) {
    const auto started = write_and_start(content);
    if (!started) return fail("the installer could not be started: {}", started.error());
    return InstallerState::Started;
}

}  // namespace hl::platform
