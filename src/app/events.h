// EventHub: events from the shell to the page ("deep-link://new-url" and
// whatever the page emits), and the per-call channels of progress reports.
//
// The page registers a listener per handler ("plugin:event|listen"); an
// emitted event is sent to the page when it has at least one listener for
// that name, and the page hands it to each of them. A new page load drops
// every listener (the page's script state is gone). Used on the GTK thread.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/page_link.h"
#include "app/shell_trace.h"

namespace quillory::app {

class PluginHost;

// Event names: letters, digits, "-", "/", ":" and "_".
bool is_event_name(std::string_view name);

class EventHub {
 public:
  EventHub(PageLink& page, ShellTrace& trace) : page_(page), trace_(trace) {}

  [[nodiscard]] std::expected<void, std::string> listen(const std::string& event, std::uint64_t handler_id);
  void unlisten(const std::string& event, std::uint64_t handler_id);
  bool has_listeners(const std::string& event) const;
  void page_reloaded() { listeners_.clear(); }

  // Sends `payload` under `event` to the page's listeners (none: dropped).
  [[nodiscard]] std::expected<void, std::string> emit(const std::string& event, const nlohmann::ordered_json& payload);

  // Sends one message on the page's channel `id`.
  void send_to_channel(std::uint64_t id, const nlohmann::ordered_json& message);

  // Adds "plugin:event|listen", "unlisten", "emit" and "emit_to".
  void register_commands(PluginHost& host);

 private:
  PageLink& page_;
  ShellTrace& trace_;
  std::multimap<std::string, std::uint64_t> listeners_;
};

}  // namespace quillory::app
