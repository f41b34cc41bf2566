#include "hl-notify/error.h"

#include "hl-base/log.h"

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
    // A message may quote a file or a request, which must not break the report's own lines.
    std::string text = log::format_escaped("Error: {}", message);
    if (!causes.empty()) text += "\n\nCaused by:";
    for (std::size_t i = 0; i < causes.size(); ++i) {
        text += causes.size() == 1 ? log::format_escaped("\n    {}", causes[i])
                                   : log::format_escaped("\n{:5}: {}", i, causes[i]);
    }
    return text;
}

}  // namespace hl::notify
