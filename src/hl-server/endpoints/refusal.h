#pragma once

#include <string_view>

#include "hl-server/endpoints/router.h"

namespace hl::server {

// How a guard turns a request away: it sends it to a route that only says no. Later guards see it as a
// request for that route, so the last one to refuse has the word, and the answer gets the headers of any
// other.
struct Refusal {
    std::string_view path;
    int status;
    std::string_view message;

    void reroute(http::Request& request) const {
        request.method = "GET";
        request.target = http::Target(path);
    }

    void mount(Router& router) const {
        const HttpErrorJson error{status, std::string(message)};
        router.mount(path, {{"GET", "/", [error](Call&) { return ApiResult<>(fail(error)); }}});
    }
};

}  // namespace hl::server
