/*
 * Turns the JSON text of an update manifest into a Release and decides whether that Release is
 * newer than a given version. parse_release_manifest checks one field after another and returns at
 * the first problem, so the caller gets either a filled Release or a single message. SemVer
 * supplies the version parsing and the ranking that offers_update relies on.
 */
#include "app/release_manifest.h"

#include <glib.h>

namespace quillory::app {
namespace {

using Json = nlohmann::ordered_json;

// An absent key and a null both succeed with an empty optional; only a value of another type is an
// error.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> optional_text(const Json& object,
                                                                                   const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return std::unexpected(std::string("\"") + key + "\" is not text");
  return std::optional<std::string>(it->get<std::string>());
}

// An absent key, a value that is not text and an empty text all give the same "is missing" error.
// `where` is appended unchanged, so it must bring its own leading space.
[[nodiscard]] std::expected<std::string, std::string> required_text(const Json& object, const char* key,
                                                                    std::string_view where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) {
    return std::unexpected("\"" + std::string(key) + "\" is missing" + std::string(where));
  }
  return it->get<std::string>();
}

bool is_rfc3339(const std::string& text) {
  // RFC 3339 needs a time zone; g_date_time_new_from_iso8601 without a
  // default zone refuses texts that lack one.
  GDateTime* t = g_date_time_new_from_iso8601(text.c_str(), nullptr);
  if (t == nullptr) return false;
  g_date_time_unref(t);
  return true;
}

}  // namespace

std::string current_platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

std::expected<Release, std::string> parse_release_manifest(std::string_view body, std::string_view platform_key) {
  const auto fail = [](const std::string& why) { return std::unexpected("invalid release manifest: " + why); };
  // With exceptions switched off, a syntax error comes back as a discarded value, which is tested
  // before `json` is used.
  Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded()) return fail("not JSON");
  if (!json.is_object()) return fail("not a JSON object");
  Release release;

  // A "version" key wins even when its value is null or empty: that is an error, not a reason to
  // try "name".
  const char* version_key = json.contains("version") ? "version" : "name";
  if (!json.contains("version") && !json.contains("name")) return fail("\"version\" is missing");
  auto version_text = required_text(json, version_key, "");
  if (!version_text) return fail(version_text.error());
  auto version = SemVer::parse(*version_text);
  if (!version) return fail(version.error());
  release.version = std::move(*version);
  release.version_text = *version_text;

  auto notes = optional_text(json, "notes");
  if (!notes) return fail(notes.error());
  release.notes = std::move(*notes);
  auto pub_date = optional_text(json, "pub_date");
  if (!pub_date) return fail(pub_date.error());
  if (*pub_date && !is_rfc3339(**pub_date)) return fail("\"pub_date\" is not an RFC 3339 date and time");
  release.pub_date = std::move(*pub_date);

  const Json* package = &json;
  std::string where;
  // Once "platforms" is present, "url" and "signature" at the top level are no fallback for a
  // platform that has no entry.
  if (const auto platforms = json.find("platforms"); platforms != json.end()) {
    if (!platforms->is_object()) return fail("\"platforms\" is not an object");
    const auto entry = platforms->find(std::string(platform_key));
    if (entry == platforms->end()) return fail("no package for platform " + std::string(platform_key));
    if (!entry->is_object()) return fail("the package of " + std::string(platform_key) + " is not an object");
    package = &*entry;
    where = " for platform " + std::string(platform_key);
  }
  auto url = required_text(*package, "url", where);
  if (!url) return fail(url.error());
  auto signature = required_text(*package, "signature", where);
  if (!signature) return fail(signature.error());
  release.url = std::move(*url);
  release.signature = std::move(*signature);
  // `package` points into `json`, so this move must stay after the reads of "url" and "signature".
  release.raw = std::move(json);
  return release;
}

// An equal version, or one that differs only in build metadata, is no update: with 1.2.0 running,
// 1.2.0+b2 gives false and 1.2.1 gives true.
bool offers_update(const Release& release, const SemVer& running) { return compare(release.version, running) > 0; }

}  // namespace quillory::app
