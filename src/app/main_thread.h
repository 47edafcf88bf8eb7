// Hands work to the GTK thread. Only that thread touches GTK, WebKit or the
// shell's facilities; task-pool threads post their results here.
#pragma once

#include <functional>

namespace quillory::app {

// Queues `work` for the main loop of the default main context; it runs there
// on a later turn of the loop, also when called from that thread.
void run_on_main(std::move_only_function<void()> work);

}  // namespace quillory::app
