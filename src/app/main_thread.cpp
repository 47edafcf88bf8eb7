/*
 * Carries a move-only callable through GLib's C callback interface as a heap object: run_once
 * calls it, G_SOURCE_REMOVE keeps it to one run, and destroy frees it.
 */
#include "app/main_thread.h"

#include <glib.h>

namespace quillory::app {
namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::move_only_function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::move_only_function<void()>*>(data); }

}  // namespace

void run_on_main(std::move_only_function<void()> work) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once,
                             new std::move_only_function<void()>(std::move(work)), destroy);
}

}  // namespace quillory::app
