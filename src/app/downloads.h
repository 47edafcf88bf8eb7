// Downloads: what the window does with a download that one of the program's
// own pages starts (the documents view hands a stored file to the web view
// as an object address with <a download>). WebKit's download is saved into
// the user's download folder under a plain file name that overwrites
// nothing, and the page is told where it went.
//
// Only downloads of the window's own view whose address is an object
// address of the program's own pages ("blob:" + page origin) are kept;
// every other download (a link of some web page, an address typed into the
// view) is cancelled. The name the page suggests is reduced to a plain file
// name, and the file is made afresh ("name (1).pdf" when "name.pdf" exists);
// a link planted under the chosen name is never followed, since a name that
// exists in any form, a dangling link included, is passed over.
//
// Used on the GTK thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell_trace.h"

namespace quillory::app {

// The user's download folder: the XDG download folder when one is set,
// else "Downloads" in the home folder.
std::filesystem::path download_folder();

// A name that is safe as one file in one folder: the part after the last
// "/" or "\", valid UTF-8, without control characters, leading dots or
// blanks and trailing dots or blanks, at most 200 bytes (the extension
// kept); "download" when nothing is left.
std::string plain_file_name(std::string_view suggested);

// Makes a new empty file (0600) for `name` in `folder`, which must exist:
// "name.ext", else "name (1).ext", "name (2).ext" ... up to 9999. Answers its
// path; fails with the system's text when the folder cannot be written.
[[nodiscard]] std::expected<std::filesystem::path, std::string> reserve_download_file(const std::filesystem::path& folder,
                                                                       const std::string& name);

class Downloads {
 public:
  // `done` is called once per kept download with {"url", "path"} when it has
  // been saved or {"url", "error"} when it has not.
  using Done = std::function<void(const nlohmann::ordered_json& report)>;

  Downloads(WebKitWebContext* context, WebKitWebView* view, std::string page_origin, Done done, ShellTrace& trace);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

 private:
  struct Pending;
  static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer pending);
  static void on_failed(WebKitDownload* download, GError* error, gpointer pending);
  static void on_finished(WebKitDownload* download, gpointer pending);

  WebKitWebContext* context_;
  WebKitWebView* view_;
  std::string blob_prefix_;
  Done done_;
  ShellTrace& trace_;
  gulong handler_ = 0;
};

}  // namespace quillory::app
