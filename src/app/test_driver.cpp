/*
 * Links the running window to a test process over standard input and output. note() writes what
 * the shell reports as JSON lines; attach() watches standard input, and on_input() takes one
 * request line per call. A script's id stays in pending_ from its start until its answer is
 * written, either by the script's callback or by note() when a new page commits. Whichever comes
 * first removes the id, so the other writes nothing.
 */
#include "app/test_driver.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/main_window.h"

namespace quillory::app {

bool TestDriver::enabled() {
  const char* value = std::getenv("QUILLORY_TEST_DRIVER");
  return value != nullptr && std::string_view(value) == "1";
}

TestDriver::~TestDriver() {
  if (watch_ != 0) g_source_remove(watch_);
  if (input_ != nullptr) g_io_channel_unref(input_);
}

void TestDriver::write_line(const nlohmann::ordered_json& line) {
  // Without indentation the object stays on one line, and line breaks inside strings are escaped.
  // Non-ASCII text is escaped too, and invalid UTF-8 is replaced where dump() would otherwise
  // throw.
  const std::string text = line.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Standard output to a pipe is buffered, so without the flush the reader would wait for lines
  // already written.
  std::fflush(stdout);
}

void TestDriver::note(std::string_view kind, nlohmann::ordered_json fields) {
  nlohmann::ordered_json line{{"kind", kind}};
  for (auto& [key, value] : fields.items()) line[key] = value;
  write_line(line);
  if (kind == "commit") {
    // The scripts of the old page will never finish.
    for (const std::string& id : std::exchange(pending_, {})) {
      write_line({{"kind", "result"},
                  {"id", nlohmann::ordered_json::parse(id)},
                  {"error", "the page changed before the script finished"}});
    }
  }
}

void TestDriver::attach(MainWindow& window) {
  window_ = &window;
  input_ = g_io_channel_unix_new(0);
  // With no encoding set the channel passes bytes through unchecked, and the JSON parser judges
  // them.
  g_io_channel_set_encoding(input_, nullptr, nullptr);
  watch_ = g_io_add_watch(input_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, this);
}

gboolean TestDriver::on_input(GIOChannel* channel, GIOCondition condition, gpointer self) {
  auto* driver = static_cast<TestDriver*>(self);
  // A hang-up that comes together with input still gets its line read; only one without input ends
  // the watch.
  if ((condition & G_IO_IN) == 0) {
    // Returning G_SOURCE_REMOVE destroys the source, so the id is cleared to keep the destructor
    // from removing it again.
    driver->watch_ = 0;
    return G_SOURCE_REMOVE;
  }
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    g_free(line);
    driver->watch_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (line == nullptr) return G_SOURCE_CONTINUE;
  const auto request = nlohmann::ordered_json::parse(std::string(line, length), nullptr, false);
  g_free(line);
  if (!request.is_discarded() && request.is_object() && request.contains("id") && request.contains("print_to") &&
      request["print_to"].is_string()) {
    driver->window_->print_to_file(request["print_to"].get<std::string>());
    driver->note("result", {{"id", request["id"]}, {"ok", nullptr}});
    return G_SOURCE_CONTINUE;
  }
  if (request.is_discarded() || !request.is_object() || !request.contains("id") || !request.contains("script") ||
      !request["script"].is_string()) {
    driver->note("result", {{"id", nullptr}, {"error", "a request is {\"id\": N, \"script\": \"...\"}"}});
    return G_SOURCE_CONTINUE;
  }
  const auto id = request["id"];
  // The JSON text as key keeps the number 1 and the string "1" apart.
  const std::string key = id.dump();
  driver->pending_.insert(key);
  driver->window_->run_async_function(request["script"].get<std::string>(), [driver, id, key](Reply result) {
    if (driver->pending_.erase(key) == 0) return;  // already answered
    if (result) driver->note("result", {{"id", id}, {"ok", *result}});
    else driver->note("result", {{"id", id}, {"error", result.error()}});
  });
  return G_SOURCE_CONTINUE;
}

}  // namespace quillory::app
