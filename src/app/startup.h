// run: the program's start-up and its main loop.
//
// In order: the managed state and the command table's services; the
// single-instance guard (a later launch hands its command line to the
// running program and ends here); the application configuration, built on
// a start-up thread with an 8 MiB stack; the display; the facilities and the
// window `main` on the page "index.html"; then the main loop until the user
// quits. Every failure on the way ends the process with a message on
// standard error and exit code 101 (kStartupFailure), a missing display
// included.
#pragma once

namespace quillory::app {

inline constexpr int kStartupFailure = 101;

int run(int argc, char** argv);

}  // namespace quillory::app
