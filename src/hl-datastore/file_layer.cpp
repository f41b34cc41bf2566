#include "hl-datastore/file_layer.h"

#include <sqlite3.h>

#include <array>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "hl-platform/mapped_pages.h"

namespace hl::datastore::sqlite {
namespace {

// SQLite hands the layer back to its own functions, so it comes first.
struct GuardedLayer {
    sqlite3_vfs vfs;
    sqlite3_vfs* below;
};

// The methods of each kind of the system's files, with their mapping replaced. A file keeps its methods until
// it is closed, so these live as long as the process.
struct GuardedMethods {
    const sqlite3_io_methods* original = nullptr;
    sqlite3_io_methods guarded{};
};
std::array<GuardedMethods, 8> guarded_methods;
std::mutex guarded_methods_mutex;

const sqlite3_io_methods* original_of(const sqlite3_file* file) {
    for (const GuardedMethods& each : guarded_methods) {
        if (&each.guarded == file->pMethods) return each.original;
    }
    return file->pMethods;
}

int map_index_pages(sqlite3_file* file, int region, int size, int extend, void volatile** pages) {
    const int mapped = original_of(file)->xShmMap(file, region, size, extend, pages);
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

const sqlite3_io_methods* guard(const sqlite3_io_methods* original) {
    const std::lock_guard lock(guarded_methods_mutex);
    for (GuardedMethods& each : guarded_methods) {
        if (each.original == original) return &each.guarded;
        if (each.original == nullptr) {
            each.original = original;
            each.guarded = *original;
            each.guarded.xShmMap = map_index_pages;
            return &each.guarded;
        }
    }
    // SQLite has fewer kinds of files than this holds; a new one would go unguarded rather than unopened.
    return original;
}

int open_file(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    sqlite3_vfs* const below = reinterpret_cast<GuardedLayer*>(vfs)->below;
    const int opened = below->xOpen(below, name, file, flags, out_flags);
    const sqlite3_io_methods* methods = file->pMethods;
    if (opened == SQLITE_OK && methods != nullptr && methods->iVersion >= 2 && methods->xShmMap != nullptr) {
        file->pMethods = guard(methods);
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
