// The stored pages: the built web interface, compiled into the program as a
// GResource under kPagesRoot, and the lookup that serves them (the devbridge
// serves a folder of pages with the same lookup: PageSource).
//
// A request path is resolved as follows: one trailing "/" is removed and the
// path is percent-decoded (invalid UTF-8 becomes U+FFFD); an empty path means
// "index.html", otherwise the leading "/" is dropped. The key "/" + path is
// tried, then with ".html" appended, then with "/index.html" appended, and at
// last "/index.html". The query never takes part. The first key that exists
// is served; its bytes are read (and decompressed) on request.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::app {

// The resolution rule over any table of keys.
std::optional<std::string> resolve_page_key(std::string_view request_path,
                                            const std::function<bool(const std::string&)>& exists);

// The content type answered for a stored file: from its name, else guessed
// from its bytes; text types carry "; charset=utf-8".
std::string page_content_type(std::string_view key, const void* data, std::size_t size);

struct StoredPage {
  std::string key;
  std::string content_type;
  GBytes* bytes = nullptr;  // owned; released by the destructor

  StoredPage() = default;
  StoredPage(StoredPage&& other) noexcept;
  StoredPage& operator=(StoredPage&& other) noexcept;
  StoredPage(const StoredPage&) = delete;
  StoredPage& operator=(const StoredPage&) = delete;
  ~StoredPage();
};

// A table of stored files under their keys ("/" + the file's path), which
// lookup() serves by the rule above, each with its content type.
class PageSource {
 public:
  virtual ~PageSource() = default;

  virtual bool contains(const std::string& key) const = 0;
  // The bytes of the file under `key` (the caller releases them), or null.
  virtual GBytes* read(const std::string& key) const = 0;

  std::optional<StoredPage> lookup(std::string_view request_path) const;
};

// The pages compiled into the program.
class StoredPages final : public PageSource {
 public:
  static constexpr std::string_view kPagesRoot = "/com/quillory/app/pages";

  // `root` is the resource folder holding the pages (tests may point it at
  // resources of their own).
  explicit StoredPages(std::string root = std::string(kPagesRoot)) : root_(std::move(root)) {}

  bool contains(const std::string& key) const override;
  GBytes* read(const std::string& key) const override;

 private:
  std::string root_;
};

}  // namespace quillory::app
