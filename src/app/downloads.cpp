/*
 * Saves what one web view downloads from blob addresses of the program's own page into the user's
 * download folder, and refuses other downloads. The signal handlers of an accepted download share
 * one Pending record: the destination step cleans the suggested name and reserves a file under it,
 * a failure leaves its text in the record, and the finish step turns the record into a report for
 * the trace and the callback. WebKit signals the finish after a failure too, so both outcomes are
 * reported there.
 */
#include "app/downloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "util/file_io.h"
#include "util/utf8.h"

namespace quillory::app {
namespace fs = std::filesystem;
namespace {

// With the longest number added, " (9999)", a name reaches 207 bytes, still below the 255 that
// common Linux file systems allow.
constexpr std::size_t kMaxNameBytes = 200;
constexpr int kMaxNumber = 9999;
constexpr const char* kFallbackName = "download";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cut_utf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // Steps back while the first byte left out continues a sequence: "aé" (3 bytes) cut to 2 would
  // split the "é", so only "a" remains.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// "name" and ".ext" of a plain file name (no extension for a name whose only
// dot is its first character).
std::pair<std::string, std::string> split_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// For reports and messages only: JSON text must be valid UTF-8, which a Linux path need not be.
// Files are opened and removed by the unconverted path.
std::string path_text(const fs::path& path) { return util::utf8_lossy(path.native()); }

}  // namespace

fs::path download_folder() {
  if (const gchar* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir != nullptr && dir[0] != '\0') {
    return fs::path(dir);
  }
  return fs::path(g_get_home_dir()) / "Downloads";
}

std::string plain_file_name(std::string_view suggested) {
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char c : util::utf8_lossy(suggested)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) name.push_back(c);
  }
  // Trimmed after the control characters are gone, so that dots and blanks behind one are caught
  // too. ".profile" becomes "profile", and ".." becomes empty and takes the fallback name.
  std::size_t first = 0;
  while (first < name.size() && (name[first] == '.' || is_blank(name[first]))) ++first;
  std::size_t last = name.size();
  while (last > first && (name[last - 1] == '.' || is_blank(name[last - 1]))) --last;
  name = name.substr(first, last - first);
  if (name.empty()) return kFallbackName;
  if (name.size() > kMaxNameBytes) {
    auto [stem, ext] = split_extension(name);
    // An extension over 100 bytes is dropped; a shorter one is kept whole and the stem gives way:
    // 300 bytes plus ".pdf" become 196 + 4.
    if (ext.size() > kMaxNameBytes / 2) ext.clear();
    name = cut_utf8(stem, kMaxNameBytes - ext.size()) + ext;
  }
  return name;
}

std::expected<fs::path, std::string> reserve_download_file(const fs::path& folder, const std::string& name) {
  const auto [stem, ext] = split_extension(name);
  // Number 0 is the plain name; then "a.txt" gives "a (1).txt", "a (2).txt" and so on.
  for (int n = 0; n <= kMaxNumber; ++n) {
    const fs::path candidate = folder / (n == 0 ? name : stem + " (" + std::to_string(n) + ")" + ext);
    // O_EXCL: a name that exists in any form (a link, a dangling one too) is
    // refused, never followed.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    // Only a taken name is worth another number; other errors, such as a missing permission, end
    // the search at once.
    if (errno != EEXIST) return std::unexpected(util::os_error_text(errno));
  }
  return std::unexpected("every name from \"" + name + "\" to number " + std::to_string(kMaxNumber) + " is taken");
}

struct Downloads::Pending {
  Downloads* owner;
  std::string url;
  fs::path path;       // the reserved file, once chosen
  std::string error;   // the first failure
};

// The slash that closes the prefix makes the origin match as a whole, not as the beginning of a
// longer host name.
Downloads::Downloads(WebKitWebContext* context, WebKitWebView* view, std::string page_origin, Done done,
                     ShellTrace& trace)
    : context_(context), view_(view), blob_prefix_("blob:" + page_origin + "/"), done_(std::move(done)), trace_(trace) {
  handler_ = g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
}

Downloads::~Downloads() {
  if (handler_ != 0) g_signal_handler_disconnect(context_, handler_);
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* d = static_cast<Downloads*>(self);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  const std::string url = uri != nullptr ? uri : "";
  // The signal comes for every download of the context, so the view is compared as well. A refused
  // download is only noted in the trace: its handlers are not connected yet, and the callback
  // hears nothing of it.
  if (webkit_download_get_web_view(download) != d->view_ || !url.starts_with(d->blob_prefix_)) {
    d->trace_.note("download", {{"url", url}, {"refused", true}});
    webkit_download_cancel(download);
    return;
  }
  auto* pending = new Pending{d, url, {}, {}};
  // The record lives as long as the download object.
  g_object_set_data_full(G_OBJECT(download), "quillory-download", pending,
                         [](gpointer data) { delete static_cast<Pending*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), pending);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), pending);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), pending);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  const fs::path folder = download_folder();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    // Set before the cancel, which makes WebKit signal a failure of its own: on_failed then finds
    // a text here and leaves it.
    pending->error = "cannot make the download folder " + path_text(folder) + ": " + util::os_error_text(errno);
    webkit_download_cancel(download);
    return TRUE;
  }
  auto reserved = reserve_download_file(folder, plain_file_name(suggested != nullptr ? suggested : ""));
  if (!reserved) {
    pending->error = "cannot save into " + path_text(folder) + ": " + reserved.error();
    webkit_download_cancel(download);
    return TRUE;
  }
  pending->path = *reserved;
  // The file just made is ours and empty: WebKit may write over it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, pending->path.c_str());
  // TRUE tells WebKit that the destination is settled, here as after a cancel, so its default
  // handler does not run.
  return TRUE;
}

void Downloads::on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (pending->error.empty()) pending->error = error != nullptr ? error->message : "the download failed";
}

void Downloads::on_finished(WebKitDownload*, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  nlohmann::ordered_json report{{"url", pending->url}};
  if (pending->error.empty()) {
    report["path"] = path_text(pending->path);
  } else {
    // Nothing half-written stays behind under the reserved name.
    if (!pending->path.empty()) {
      struct stat st{};
      if (::lstat(pending->path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
        ::unlink(pending->path.c_str());
      }
    }
    report["error"] = pending->error;
  }
  // The report holds the address and either "path" or "error", never both.
  pending->owner->trace_.note("download", report);
  if (pending->owner->done_) pending->owner->done_(report);
}

}  // namespace quillory::app
