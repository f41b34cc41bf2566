#include "hl-notify/error.h"

namespace hl::notify {

Error::Error(const client::ClientError& error) : message(error.text_with_cause()) {
    if (!error.cause.empty()) causes.push_back(error.cause);
}

Error Error::within(std::string context) const {
    Error outer(std::move(context));
    outer.causes = causes;
    outer.causes.insert(outer.causes.begin(), message);
    return outer;
}

std::string Error::report() const {
    std::string text = fmt::format("Error: {}", message);
    if (!causes.empty()) text += "\n\nCaused by:";
    for (std::size_t i = 0; i < causes.size(); ++i) {
        text +=
            causes.size() == 1 ? fmt::format("\n    {}", causes[i]) : fmt::format("\n{:5}: {}", i, causes[i]);
    }
    return text;
}

}  // namespace hl::notify
