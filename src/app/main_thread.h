// Hands work to the GTK thread. Only that thread touches GTK, WebKit or the
// shell's facilities; task-pool threads post their results here.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace quillory::app {

// Queues `work` for the main loop of the default main context; it runs there
// on a later turn of the loop, also when called from that thread.
void run_on_main(std::move_only_function<void()> work);

// Runs `work` once on the default main context after `after`, unless its
// source (the id answered) is removed first. `work` must not remove its own
// source: it ends as `work` returns.
guint run_after(std::chrono::milliseconds after, std::move_only_function<void()> work);

}  // namespace quillory::app
