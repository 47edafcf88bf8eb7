/*
 * Keeps the handler ids the page has registered under each event name, and turns events and
 * channel messages into script text that is run in the page. Events raised by the shell and events
 * the page emits through the plugin commands take the same path through emit(): name check, trace
 * note, then a single script call however many handlers are registered. Channel messages skip the
 * listener table and go straight to the page.
 */
#include "app/events.h"

#include <cctype>

#include "app/plugin_host.h"
#include "util/result.h"

namespace quillory::app {
namespace {

// Bytes that are not valid UTF-8 become replacement characters; the default error handler would
// throw.
std::string script_value(const nlohmann::ordered_json& value) {
  // ASCII-only JSON is also a valid script expression.
  return value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

bool is_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  }
  return true;
}

std::expected<void, std::string> EventHub::listen(const std::string& event, std::uint64_t handler_id) {
  if (!is_event_name(event)) return std::unexpected("invalid event name \"" + event + "\"");
  // The same pair registered twice is stored twice, and each unlisten takes one of them away.
  listeners_.emplace(event, handler_id);
  return {};
}

void EventHub::unlisten(const std::string& event, std::uint64_t handler_id) {
  auto [first, last] = listeners_.equal_range(event);
  for (auto it = first; it != last; ++it) {
    if (it->second == handler_id) {
      // Erasing makes `it` invalid, so the loop must end here.
      listeners_.erase(it);
      return;
    }
  }
}

bool EventHub::has_listeners(const std::string& event) const { return listeners_.contains(event); }

std::expected<void, std::string> EventHub::emit(const std::string& event, const nlohmann::ordered_json& payload) {
  if (!is_event_name(event)) return std::unexpected("invalid event name \"" + event + "\"");
  // Noted before the listener test, so a dropped event still leaves a trace, with `delivered`
  // false.
  trace_.note("emit", {{"event", event}, {"payload", payload}, {"delivered", has_listeners(event)}});
  if (!has_listeners(event)) return {};
  const nlohmann::ordered_json message{{"event", event}, {"payload", payload}};
  page_.run_script("window.__QUILLORY__&&window.__QUILLORY__.__event(" + script_value(message) + ")");
  return {};
}

void EventHub::send_to_channel(std::uint64_t id, const nlohmann::ordered_json& message) {
  page_.run_script("window.__QUILLORY__&&window.__QUILLORY__.__channel(" + std::to_string(id) + "," +
                   script_value(message) + ")");
}

void EventHub::register_commands(PluginHost& host) {
  host.add("plugin:event|listen", [this](const Json& args) -> Reply {
    const std::string event = TRY(text_arg(args, "event", "plugin:event|listen"));
    const std::uint64_t handler = TRY(id_arg(args, "handler", "plugin:event|listen"));
    TRY(listen(event, handler));
    // The handler id doubles as the event id: listening with handler 7 answers 7, which unlisten
    // then takes as `eventId`.
    return Json(handler);
  });
  host.add("plugin:event|unlisten", [this](const Json& args) -> Reply {
    const std::string event = TRY(text_arg(args, "event", "plugin:event|unlisten"));
    const std::uint64_t id = TRY(id_arg(args, "eventId", "plugin:event|unlisten"));
    unlisten(event, id);
    return Json(nullptr);
  });
  const auto emit_command = [this](const char* name) {
    // `name` is kept as a bare pointer, so it must outlive the command; both uses below pass
    // string literals.
    return [this, name](const Json& args) -> Reply {
      const std::string event = TRY(text_arg(args, "event", name));
      const auto payload = args.find("payload");
      TRY(emit(event, payload == args.end() ? Json(nullptr) : *payload));
      return Json(nullptr);
    };
  };
  host.add("plugin:event|emit", emit_command("plugin:event|emit"));
  // The one window is every target there is.
  host.add("plugin:event|emit_to", emit_command("plugin:event|emit_to"));
}

}  // namespace quillory::app
