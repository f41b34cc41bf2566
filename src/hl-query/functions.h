// The built-in functions.
#pragma once

#include <span>

#include "hl-base/log.h"
#include "hl-query/environment.h"

namespace hl::query {

inline constexpr log::Target kFunctionLog{"hl_query::functions::qfunctions"};

// Those that read the datastore, those that look into or cut and join lists, and those that apply a
// transform.
[[nodiscard]] std::span<const Function> bucket_functions();
[[nodiscard]] std::span<const Function> list_functions();
[[nodiscard]] std::span<const Function> transform_functions();

// Binds each to its name, like any other variable.
inline void register_builtins(VarEnv& variables) {
    for (const auto functions : {bucket_functions(), list_functions(), transform_functions()}) {
        for (const Function& function : functions) {
            variables.insert_or_assign(function.name, QueryValue(&function));
        }
    }
}

}  // namespace hl::query
