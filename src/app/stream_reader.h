// read_stream: reads a GInputStream to its end in chunks, on the GTK thread,
// without blocking it. Each chunk goes to `on_chunk`, which may stop the
// read with an error; `on_done` is called once at the end with the first
// error, if any. A cancelled read ends with the text kCancelled.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quillory::app {

using ChunkSink = std::function<std::expected<void, std::string>(GBytes* chunk)>;
using ReadDone = std::move_only_function<void(std::expected<void, std::string>)>;

void read_stream(GInputStream* stream, GCancellable* cancellable, ChunkSink on_chunk, ReadDone on_done);

// The text of a GError, kCancelled for a cancellation and kTimedOut when a
// socket waited longer than its timeout for a byte; frees the error.
inline constexpr std::string_view kCancelled = "cancelled";
inline constexpr std::string_view kTimedOut = "timed out";
std::string take_error_text(GError* error);

}  // namespace quillory::app
