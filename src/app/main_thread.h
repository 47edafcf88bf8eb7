// Hands work to the GTK thread. Only that thread touches GTK, WebKit or the
// shell's facilities; task-pool threads post their results here.
#pragma once

#include <functional>

namespace quillory::app {

// Runs `work` on the thread that owns the default main context: at once when
// called there, else from the main loop as soon as it runs.
void run_on_main(std::move_only_function<void()> work);

}  // namespace quillory::app
