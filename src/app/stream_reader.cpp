/*
 * Reads a stream as a chain of asynchronous calls: read_next() asks for a chunk, on_read() hands
 * it to the sink and asks for the next. A heap-allocated Reader carries the state from call to
 * call and holds references to the stream and the cancellable, so the caller may drop its own at
 * once. Each way out of the chain goes through finish(), which deletes the Reader.
 */
#include "app/stream_reader.h"

namespace quillory::app {
namespace {

constexpr gsize kChunkSize = 64 * 1024;

struct Reader {
  GInputStream* stream;
  GCancellable* cancellable;
  ChunkSink on_chunk;
  ReadDone on_done;

  ~Reader() {
    g_object_unref(stream);
    if (cancellable != nullptr) g_object_unref(cancellable);
  }
};

void finish(Reader* reader, std::expected<void, std::string> result) {
  g_input_stream_close(reader->stream, nullptr, nullptr);
  // Moved out so that the Reader and its references are gone before the caller's code runs.
  ReadDone done = std::move(reader->on_done);
  delete reader;
  done(std::move(result));
}

void read_next(Reader* reader);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* reader = static_cast<Reader*>(data);
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (chunk == nullptr) return finish(reader, std::unexpected(take_error_text(error)));
  // An empty chunk is how GIO reports the end of the stream.
  if (g_bytes_get_size(chunk) == 0) {
    g_bytes_unref(chunk);
    return finish(reader, {});
  }
  auto taken = reader->on_chunk(chunk);
  // The sink only borrows the chunk and must take its own reference to keep it.
  g_bytes_unref(chunk);
  if (!taken) return finish(reader, std::move(taken));
  read_next(reader);
}

void read_next(Reader* reader) {
  g_input_stream_read_bytes_async(reader->stream, kChunkSize, G_PRIORITY_DEFAULT, reader->cancellable, on_read,
                                  reader);
}

}  // namespace

void read_stream(GInputStream* stream, GCancellable* cancellable, ChunkSink on_chunk, ReadDone on_done) {
  auto* reader = new Reader{G_INPUT_STREAM(g_object_ref(stream)),
                            cancellable != nullptr ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr,
                            std::move(on_chunk), std::move(on_done)};
  read_next(reader);
}

std::string take_error_text(GError* error) {
  if (error == nullptr) return "unknown error";
  std::string text = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)   ? std::string(kCancelled)
                     : g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ? std::string(kTimedOut)
                                                                                : std::string(error->message);
  g_error_free(error);
  return text;
}

}  // namespace quillory::app
