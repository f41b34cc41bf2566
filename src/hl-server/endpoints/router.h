#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-http/message.h"
#include "hl-server/endpoints/answers.h"
#include "hl-server/endpoints/server_state.h"

namespace hl::server {

// A request as its route sees it.
struct Call {
    ServerState& state;
    const http::Request& request;
    std::vector<std::string> arguments;  // the segments that the path's <names> stand for
    std::string body;                    // of a route that has a format
};

struct Route {
    std::string_view method;
    std::string path;  // "<name>" stands for any one segment, and a last "<name..>" for all that remain
    std::function<ApiResult<>(Call&)> handler;
    std::string_view format;  // the media type that the body must have; empty for a route without a body
};

class Router {
public:
    // The routes' paths are relative to `base`. Of two routes that match, the one mounted first is taken.
    void mount(std::string_view base, std::vector<Route> routes);

    // A HEAD request takes the route of a GET.
    [[nodiscard]] http::Response route(ServerState& state, http::Request& request) const;

private:
    struct Mounted {
        std::vector<std::string> pattern;
        Route route;
    };

    std::vector<Mounted> routes_;
};

[[nodiscard]] bool is_under_api(const http::Target& target);

// Whether the segments are just those of the pattern, which is written as a route's path is.
[[nodiscard]] bool has_path(const http::Target& target, std::string_view pattern);

}  // namespace hl::server
