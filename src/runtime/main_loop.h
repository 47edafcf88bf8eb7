// Hands work to the main loop's thread (the default main context; in the
// window program the GTK thread). Only that thread touches GTK, WebKit or
// the shell's facilities; task-pool threads post their results here. No
// exception may leave a callback of the main loop, GTK or WebKit (it would
// end the program).
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace quillory::runtime {

// Queues `work` for the main loop of the default main context; it runs there
// on a later turn of the loop, also when called from that thread.
void run_on_main(std::move_only_function<void()> work);

// Runs `work` once on the default main context after `after`, unless its
// source (the id answered) is removed first. `work` must not remove its own
// source: it ends as `work` returns.
guint run_after(std::chrono::milliseconds after, std::move_only_function<void()> work);

// The text a call of `name` is answered with when its handling threw: called
// in a catch block, for the exception being handled.
std::string exception_text(std::string_view name);

}  // namespace quillory::runtime
