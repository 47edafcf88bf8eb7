#include "runtime/main_loop.h"

#include <glib.h>

#include <exception>
#include <new>
#include <string>

namespace quillory::runtime {
namespace {

// An exception must not leave the main loop's callback (it would end the
// program); the work that threw is reported and dropped.
gboolean run_once(gpointer data) {
  try {
    (*static_cast<std::move_only_function<void()>*>(data))();
  } catch (const std::exception& e) {
    g_printerr("quillory: work on the main loop failed: %s\n", e.what());
  } catch (...) {
    g_printerr("quillory: work on the main loop failed\n");
  }
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::move_only_function<void()>*>(data); }

}  // namespace

// Always queued, never run in place: g_main_context_invoke would run the work
// on the calling thread whenever nobody owns the main context (as while the
// program shuts down), and this work touches GTK and WebKit. Work still queued
// when the loop has ended never runs.
void run_on_main(std::move_only_function<void()> work) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_once, new std::move_only_function<void()>(std::move(work)), destroy);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

guint run_after(std::chrono::milliseconds after, std::move_only_function<void()> work) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(after.count()), run_once,
                            new std::move_only_function<void()>(std::move(work)), destroy);
}

std::string exception_text(std::string_view name) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "there was not enough memory to carry out " + std::string(name);
  } catch (const std::exception& e) {
    return std::string(name) + " failed: " + e.what();
  } catch (...) {
    return std::string(name) + " failed";
  }
}

}  // namespace quillory::runtime
