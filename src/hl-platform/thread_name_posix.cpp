/*
 * Cuts the name to 15 bytes, since Linux refuses a longer one outright.
 */
#include "hl-platform/thread_name.h"

#include <pthread.h>

#include <string>

namespace hl::platform {

void set_thread_name(std::string_view name) {
    ::pthread_setname_np(::pthread_self(), std::string(name.substr(0, 15)).c_str());
}

}  // namespace hl::platform
