// PagePrinter: prints the program's print page (the profile's chosen
// sections) from a web view of its own, never the window.
//
// The page loads in a view related to the window's (the same web process,
// interface script and command channels), kept in an offscreen window. The
// page tells when it shows the stored profile (its container carries
// `data-print-ready`) or why it cannot (`data-print-error`, the text the
// print then fails with); the program looks for that itself, from a script
// world of its own, and gives up 10 seconds after the page's load - never
// printing a page that is not ready. Then a print operation of that view
// prints its main frame - the print page and nothing else: through the
// print dialog over the window, or, once a test asked for it, straight into
// a PDF file without the dialog. The dialog is the program's: the view is
// printed only once it has returned, and only while the view is still
// there (the web process may end while the dialog is open; the view and
// the print's end then wait for the dialog). The window's own view never
// enters printing, so it keeps drawing however the dialog closes. One
// print at a time. Used on the GTK thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell_trace.h"

namespace quillory::app {

class PageChannel;

inline constexpr std::chrono::milliseconds kPrintReadyLimit{10'000};

class PagePrinter {
 public:
  // Called once with nothing when the dialog was cancelled or the pages
  // were printed, or with the reason the print could not be made.
  using Done = std::move_only_function<void(std::expected<void, std::string>)>;

  // `related`: the window's view, whose web process, settings and scripts
  // the print view shares; `parent`: the window the dialog belongs to;
  // `channel`: the page channel, which serves the print view too.
  // `ready_limit`: how long after its load the page may take to say it is
  // ready (or why it cannot be).
  PagePrinter(WebKitWebView* related, GtkWindow* parent, PageChannel& channel, std::string page_origin,
              ShellTrace& trace, std::chrono::milliseconds ready_limit = kPrintReadyLimit);
  ~PagePrinter();
  PagePrinter(const PagePrinter&) = delete;
  PagePrinter& operator=(const PagePrinter&) = delete;

  // Prints the page at `path`, which must be the print page ("/print" with
  // its query of section ids).
  void print(const std::string& path, Done done);

  // From now on prints go into `pdf` without the dialog (the test driver's
  // request).
  void print_to_file(std::filesystem::path pdf) { to_file_ = std::move(pdf); }

  GtkWindow* parent_window() const { return parent_; }

  struct Job;
  // The print `job_` has ended: it goes, and the caller of print() hears how.
  void finish(std::expected<void, std::string> outcome);
  // Notes a permission request of the print page, which was refused.
  void note_refused(WebKitPermissionRequest* request);

 private:

  WebKitWebView* related_;
  GtkWindow* parent_;
  PageChannel& channel_;
  std::string page_origin_;
  ShellTrace& trace_;
  std::chrono::milliseconds ready_limit_;
  std::optional<std::filesystem::path> to_file_;
  std::shared_ptr<Job> job_;
  Done done_;
};

}  // namespace quillory::app
