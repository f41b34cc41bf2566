#include "hl-datastore/replaced_methods.h"

namespace hl::datastore::sqlite {

const sqlite3_io_methods* ReplacedMethods::over(const sqlite3_io_methods* original) {
    const std::lock_guard lock(mutex_);
    for (Copy& copy : copies_) {
        if (copy.original == original) return &copy.replaced;
        if (copy.original == nullptr) {
            copy.original = original;
            copy.replaced = *original;
            replace_(copy.replaced);
            return &copy.replaced;
        }
    }
    return original;
}

// A file's methods are set only once their copy is whole, and only its address is compared with those of
// copies that may be in the making.
const sqlite3_io_methods* ReplacedMethods::original_of(const sqlite3_file* file) const {
    for (const Copy& copy : copies_) {
        if (&copy.replaced == file->pMethods) return copy.original;
    }
    return file->pMethods;
}

}  // namespace hl::datastore::sqlite
