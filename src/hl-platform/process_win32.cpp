#include "hl-platform/process.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "hl-platform/system_win32.h"

namespace hl::platform {

void prepare_process() {
    // With streams that lead to a pipe or a file there is no need for a console.
    if (!standard_handle(STD_OUTPUT_HANDLE) || !standard_handle(STD_ERROR_HANDLE)) {
        ::AttachConsole(ATTACH_PARENT_PROCESS);
    }
    // What still writes through the C library ends its lines as our own streams do, with a bare line feed.
    for (std::FILE* stream : {stdout, stderr}) {
        if (const int descriptor = _fileno(stream); descriptor >= 0) _setmode(descriptor, _O_BINARY);
    }
}

std::uint32_t process_id() {
    return ::GetCurrentProcessId();
}

IoResult<std::filesystem::path> current_executable() {
    return fetch_text(
        [](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
}

std::string_view executable_suffix() {
    return ".exe";
}

bool is_program(const std::filesystem::path& path) {
    return equals_ignoring_ascii_case(path_bytes(path.extension()), executable_suffix()) && is_file(path);
}

}  // namespace hl::platform
