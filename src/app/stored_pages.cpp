/*
 * Turns a request path into the key of a stored file and hands out that file's bytes with a
 * content type. PageSource::lookup() drives it: resolve_page_key() tries candidate keys through
 * contains(), read() fetches the bytes of the winner, and page_content_type() names their type.
 * StoredPages answers contains() and read() from the GResources registered in the process. The
 * resulting StoredPage owns one GBytes reference, which moves with it.
 */
#include "app/stored_pages.h"

#include <array>
#include <utility>

#include "util/utf8.h"

namespace quillory::app {
namespace {

// The value 0 to 15 of a hex digit, or -1 for another character: 'b' gives 98 - 97 + 10 = 11.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding that keeps a "%" not followed by two hex digits as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the percent sign. For "%41", 0 + 2 < 3 holds and 4 * 16 + 1 = 65
    // gives "A"; for "%4" the test fails and the text is kept.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

struct KnownType {
  std::string_view extension;
  std::string_view type;
};

// Extensions are written in lower case with their dot, because page_content_type() lowers the
// file's extension before it compares. The array size has to follow the number of entries.
constexpr std::array<KnownType, 22> kKnownTypes{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".map", "application/json; charset=utf-8"},
    {".webmanifest", "application/manifest+json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/vnd.microsoft.icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".wasm", "application/wasm"},
    {".xml", "application/xml; charset=utf-8"},
}};

}  // namespace

std::optional<std::string> resolve_page_key(std::string_view request_path,
                                            const std::function<bool(const std::string&)>& exists) {
  std::string_view raw = request_path;
  // Cut off before decoding, so an encoded "%3F" stays part of the path and does not begin a
  // query.
  if (const std::size_t q = raw.find_first_of("?#"); q != std::string_view::npos) raw = raw.substr(0, q);
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = util::utf8_lossy(percent_decode(raw));
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  // For "/docs/a%20b/?x=1" the path is now "docs/a b", and the keys tried are "/docs/a b",
  // "/docs/a b.html", "/docs/a b/index.html" and "/index.html". The last one lets an unknown path
  // open the start page.
  for (std::string key : {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
    if (exists(key)) return key;
  }
  return std::nullopt;
}

std::string page_content_type(std::string_view key, const void* data, std::size_t size) {
  const std::size_t slash = key.rfind('/');
  // Only the last path segment counts, so "/v1.2/LICENSE" has no extension although its folder has
  // a dot.
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    std::string ext(name.substr(dot));
    for (char& c : ext) c = static_cast<char>(g_ascii_tolower(c));
    for (const KnownType& known : kKnownTypes) {
      if (known.extension == ext) return std::string(known.type);
    }
  }
  // g_content_type_guess() needs a null-terminated name, which a string_view does not promise.
  const std::string file_name(name);
  gboolean uncertain = FALSE;
  gchar* guessed = g_content_type_guess(file_name.c_str(), static_cast<const guchar*>(data), size, &uncertain);
  gchar* mime = guessed != nullptr ? g_content_type_get_mime_type(guessed) : nullptr;
  std::string type = mime != nullptr ? mime : "application/octet-stream";
  g_free(mime);
  g_free(guessed);
  if (type.starts_with("text/")) type += "; charset=utf-8";
  return type;
}

StoredPage::StoredPage(StoredPage&& other) noexcept
    : key(std::move(other.key)), content_type(std::move(other.content_type)), bytes(std::exchange(other.bytes, nullptr)) {}

StoredPage& StoredPage::operator=(StoredPage&& other) noexcept {
  if (this != &other) {
    // The reference held so far is released before the other's is taken over; `other` is left with
    // null, so its destructor releases nothing.
    if (bytes != nullptr) g_bytes_unref(bytes);
    key = std::move(other.key);
    content_type = std::move(other.content_type);
    bytes = std::exchange(other.bytes, nullptr);
  }
  return *this;
}

StoredPage::~StoredPage() {
  if (bytes != nullptr) g_bytes_unref(bytes);
}

bool StoredPages::contains(const std::string& key) const {
  const std::string path = root_ + key;
  return g_resources_get_info(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr);
}

GBytes* StoredPages::read(const std::string& key) const {
  const std::string path = root_ + key;
  return g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
}

std::optional<StoredPage> PageSource::lookup(std::string_view request_path) const {
  auto key = resolve_page_key(request_path, [this](const std::string& k) { return contains(k); });
  if (!key) return std::nullopt;
  GBytes* bytes = read(*key);
  if (bytes == nullptr) return std::nullopt;
  StoredPage page;
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes, &size);
  page.content_type = page_content_type(*key, data, size);
  // Moved only now, because the content type above is still worked out from the key.
  page.key = std::move(*key);
  // The reference that read() returned passes to the page, whose destructor releases it.
  page.bytes = bytes;
  return page;
}

}  // namespace quillory::app
