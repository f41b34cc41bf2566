#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace hl {

template <class Signature>
class FunctionRef;

// A borrowed callable, for parameters: it allocates nothing and must not outlive what it refers to.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
    FunctionRef(const F& callable) requires(std::is_invocable_r_v<R, const F&, Args...>)
        : callable_(std::addressof(callable)), call_([](const void* f, Args... args) -> R {
              return (*static_cast<const F*>(f))(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

private:
    const void* callable_;
    R (*call_)(const void*, Args...);
};

}  // namespace hl
