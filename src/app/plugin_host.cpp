#include "app/plugin_host.h"

namespace quillory::app {

void PluginHost::add(const std::string& full_name, PluginHandler handler) {
  handlers_[full_name] = std::move(handler);
}

void PluginHost::call(std::string_view name, std::string_view args_json, PluginReply reply) const {
  if (!grants_.allows(name)) {
    reply(std::unexpected(acl_refusal(name)));
    return;
  }
  const auto it = handlers_.find(name);
  if (it == handlers_.end()) {
    reply(std::unexpected(std::string(name) + " is not available in Quillory on Linux"));
    return;
  }
  Json args = Json::parse(args_json.empty() ? std::string_view("{}") : args_json, nullptr, false);
  if (args.is_discarded() || !(args.is_object() || args.is_null())) {
    reply(std::unexpected("invalid args for command `" + std::string(name) + "`: expected a JSON object"));
    return;
  }
  if (args.is_null()) args = Json::object();
  it->second(args, std::move(reply));
}

std::expected<std::string, std::string> text_arg(const Json& args, const char* key, std::string_view command) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                           "`: expected text");
  }
  return it->get<std::string>();
}

std::expected<std::uint64_t, std::string> id_arg(const Json& args, const char* key, std::string_view command) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_number_unsigned()) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                           "`: expected a resource id");
  }
  return it->get<std::uint64_t>();
}

}  // namespace quillory::app
