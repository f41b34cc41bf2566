/*
 * Names the calling thread through a function looked up at run time, and does nothing where that
 * is absent.
 */
#include "hl-platform/thread_name.h"

#include "hl-platform/system_win32.h"

namespace hl::platform {

void set_thread_name(std::string_view name) {
    // The first releases of Windows 10 lack the function.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, const wchar_t*);
    // An ordinary import would keep the program from starting there.
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "SetThreadDescription");
    if (!found) return;
    reinterpret_cast<SetDescription>(reinterpret_cast<void*>(found))(::GetCurrentThread(),
                                                                     widen(name).c_str());
}

}  // namespace hl::platform
