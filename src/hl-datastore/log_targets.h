// The log targets that several files of this library write to.
#pragma once

#include "hl-base/log.h"

namespace hl::datastore {

inline constexpr log::Target kWorkerLog{"hl_datastore::worker"};
inline constexpr log::Target kStoreLog{"hl_datastore::datastore"};

}  // namespace hl::datastore
