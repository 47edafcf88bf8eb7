// read_stream: reads a GInputStream to its end in chunks, on the GTK thread,
// without blocking it. Each chunk goes to `on_chunk`, which may stop the
// read with an error; `on_done` is called once at the end with the first
// error, if any. A cancelled read ends with the text "cancelled".
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <string>

namespace quillory::app {

using ChunkSink = std::function<std::expected<void, std::string>(GBytes* chunk)>;
using ReadDone = std::move_only_function<void(std::expected<void, std::string>)>;

void read_stream(GInputStream* stream, GCancellable* cancellable, ChunkSink on_chunk, ReadDone on_done);

// The text of a GError, "cancelled" for a cancellation; frees the error.
std::string take_error_text(GError* error);

// A fresh id for a resource handed to the page (HTTP requests, updates).
std::uint64_t next_resource_id();

}  // namespace quillory::app
