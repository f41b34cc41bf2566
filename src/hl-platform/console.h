// Standard output and standard error: UTF-8 with bare line feeds on every system, and unbuffered. Any thread
// may write, and the text of one call stays together.
#pragma once

#include <fmt/core.h>

#include <string_view>
#include <utility>

#include "hl-base/log.h"
#include "hl-platform/io_error.h"

namespace hl::platform {

enum class Stream { Out, Err };

// A program that was started without the stream writes to nowhere, successfully.
[[nodiscard]] IoResult<> write_stream(Stream stream, std::string_view text);
// For output that is worth nothing unread: a program that was started without the stream fails here as it
// does on a pipe whose reader has gone.
[[nodiscard]] IoResult<> write_stream_for_reader(Stream stream, std::string_view text);

// One line, for callers who can do nothing about a failure.
void write_line(Stream stream, std::string line);

template <class... Args>
void print_line(fmt::format_string<Args...> format, Args&&... args) {
    write_line(Stream::Out, fmt::format(format, std::forward<Args>(args)...));
}
// The arguments are escaped as the log escapes them: a message may quote a file or a peer, which must not
// end the line and forge one of its own.
template <class... Args>
void print_error_line(fmt::format_string<Args...> format, Args&&... args) {
    write_line(Stream::Err, log::format_escaped(format, std::forward<Args>(args)...));
}

[[nodiscard]] bool is_terminal(Stream stream);

// Makes a Windows console show colour escape sequences as colours. True when the stream is a terminal that
// does.
bool enable_colors(Stream stream);

}  // namespace hl::platform
