// TestDriver: lets an automated test watch and drive the real program. It is
// off unless the environment variable QUILLORY_TEST_DRIVER is "1"; nothing
// else in the program changes when it is on.
//
// When on, the program writes one JSON object per line to standard output
// for what the shell does - {"kind": "window", title, width, height,
// minWidth, minHeight}, {"kind": "load", uri} when a page has loaded,
// {"kind": "commit", uri} when a new page replaces the old one, {"kind":
// "emit", event, payload, delivered}, {"kind": "present"}, {"kind":
// "print", request} (request "page" for a page's own print request and
// "command" for the print command, both of which print the window;
// "print-page", with its uri, when the print page starts to print from a
// view of its own), {"kind": "printed", uri, file or error} when that print
// has ended (cancelled or printed; file: the PDF written without the
// dialog), {"kind": "biometric-dialog", "event":
// "shown" | "status" | "closed", ...} for the fingerprint dialog (see
// fingerprint_dialog.h), {"kind": "download", url, path or error} when a
// page's download has ended, {"kind": "download", url, refused: true} when
// one that no page of the program started was cancelled, {"kind":
// "navigation", refused} when a navigation was refused, {"kind":
// "permission", refused} (the request's type) when a page's permission
// request was refused - and reads
// requests from standard input, one JSON object per
// line: {"id": N, "script": "<body of an async function>"}. The script runs
// in the page (the same world as the page's own scripts); the answer is
// {"kind": "result", "id": N, "ok": <its JSON result>} or {"kind": "result",
// "id": N, "error": "<text>"}. A script still running when a new page
// replaces its page is answered with an error. {"id": N, "print_to":
// "<path>"} makes the print page's prints go into that PDF file without the
// dialog from then on; it is answered {"kind": "result", "id": N, "ok":
// null}.
#pragma once

#include <glib.h>

#include <set>
#include <string>
#include <string_view>

#include "app/shell_trace.h"

namespace quillory::app {

class MainWindow;

class TestDriver final : public ShellTrace {
 public:
  static bool enabled();

  TestDriver() = default;
  ~TestDriver() override;
  TestDriver(const TestDriver&) = delete;
  TestDriver& operator=(const TestDriver&) = delete;

  void note(std::string_view kind, nlohmann::ordered_json fields) override;
  // Starts reading requests for `window`.
  void attach(MainWindow& window);

 private:
  static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer self);
  void write_line(const nlohmann::ordered_json& line);

  MainWindow* window_ = nullptr;
  std::set<std::string> pending_;  // ids (as JSON text) of scripts still running
  GIOChannel* input_ = nullptr;
  guint watch_ = 0;
};

}  // namespace quillory::app
