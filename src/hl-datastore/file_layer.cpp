#include "hl-datastore/file_layer.h"

#include <sqlite3.h>

#include <deque>
#include <mutex>
#include <stdexcept>

#include "hl-datastore/replaced_methods.h"
#include "hl-platform/mapped_pages.h"

namespace hl::datastore::sqlite {
namespace {

// SQLite hands the layer back to its own functions, so it comes first.
struct GuardedLayer {
    sqlite3_vfs vfs;
    sqlite3_vfs* below;
};

int map_index_pages(sqlite3_file* file, int region, int size, int extend, void volatile** pages);

// The system's methods of each kind of file, with their mapping replaced. Made at the first use, since
// SQLite may open a file from a static object of another file.
ReplacedMethods& guarded_methods() {
    static ReplacedMethods methods([](sqlite3_io_methods& each) { each.xShmMap = map_index_pages; });
    return methods;
}

int map_index_pages(sqlite3_file* file, int region, int size, int extend, void volatile** pages) {
    const int mapped = guarded_methods().original_of(file)->xShmMap(file, region, size, extend, pages);
    if (mapped != SQLITE_OK || *pages == nullptr) return mapped;
    // The index is shared with the other connections to the database, which may be writing it meanwhile; the
    // room is made without a write.
    if (platform::make_room_for_pages(const_cast<void*>(*pages), static_cast<std::size_t>(size)) !=
        platform::PageRoom::None) {
        return mapped;
    }
    // SQLite keeps what it is given here, also after a failure, and would write into it next time.
    *pages = nullptr;
    return SQLITE_FULL;
}

int open_file(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    sqlite3_vfs* const below = reinterpret_cast<GuardedLayer*>(vfs)->below;
    const int opened = below->xOpen(below, name, file, flags, out_flags);
    const sqlite3_io_methods* methods = file->pMethods;
    if (opened == SQLITE_OK && methods != nullptr && methods->iVersion >= 2 && methods->xShmMap != nullptr) {
        file->pMethods = guarded_methods().over(methods);
    }
    return opened;
}

GuardedLayer guarded_over(sqlite3_vfs& below, const char* name) {
    sqlite3_vfs layer = below;
    layer.zName = name;
    layer.pNext = nullptr;
    layer.xOpen = open_file;
    return {layer, &below};
}

}  // namespace

sqlite3_vfs& guard_file_layer(sqlite3_vfs& below, const char* name) {
    static std::mutex mutex;
    static std::deque<GuardedLayer> layers;  // which keeps each where it is
    const std::lock_guard lock(mutex);
    GuardedLayer& layer = layers.emplace_back(guarded_over(below, name));
    sqlite3_vfs_register(&layer.vfs, 0);
    return layer.vfs;
}

void use_own_file_layer() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        sqlite3_vfs* const system_layer = sqlite3_vfs_find(nullptr);
        if (system_layer == nullptr) throw std::logic_error("SQLite has no file layer");
        sqlite3_vfs_register(&guard_file_layer(*system_layer, "horalog"), 1);
    });
}

}  // namespace hl::datastore::sqlite
