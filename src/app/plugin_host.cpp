/*
 * Keeps one table of named commands in which three kinds of handler are wrapped to the same shape,
 * so that one path can run them all. A call passes its checks in run(), which either hands the
 * reply on to the handler or returns an error that call() turns into the answer. A second table
 * lists the names that accept byte runs and has to change together with the first. The free
 * functions at the end let handlers check and read their arguments.
 */
#include "app/plugin_host.h"

#include <memory>
#include <utility>

#include "util/result.h"

namespace quillory::app {

void PluginHost::add(const std::string& full_name, PluginHandler handler) {
  handlers_[full_name] = [handler = std::move(handler)](const Json& args, const ByteRuns&,
                                                        PluginReply reply) -> Started {
    reply(handler(args));
    return {};
  };
  // Adding a name again replaces its handler, so a mark left by an earlier add_taking_bytes() must
  // go, or runs would be accepted and then ignored.
  taking_bytes_.erase(full_name);
}

void PluginHost::add_taking_bytes(const std::string& full_name, PluginBytesHandler handler) {
  handlers_[full_name] = [handler = std::move(handler)](const Json& args, const ByteRuns& runs,
                                                        PluginReply reply) -> Started {
    reply(handler(args, runs));
    return {};
  };
  taking_bytes_.insert(full_name);
}

void PluginHost::add_answering_later(const std::string& full_name, PluginLaterHandler handler) {
  handlers_[full_name] = [handler = std::move(handler)](const Json& args, const ByteRuns&, PluginReply reply) {
    return handler(args, std::move(reply));
  };
  taking_bytes_.erase(full_name);
}

void PluginHost::call(std::string_view name, std::string_view args_json, const ByteRuns& runs,
                      PluginReply reply) const {
  // The one answer: whichever comes first, the handler's or the error that
  // stopped the call.
  auto once = std::make_shared<PluginReply>(std::move(reply));
  // Copies of this lambda share one reply through `once`. The reply is emptied before it is
  // invoked, so even a second answer made from inside the first finds nothing to call.
  const auto answer = [once](Reply result) {
    if (PluginReply first = std::exchange(*once, nullptr)) first(std::move(result));
  };
  if (auto started = run(name, args_json, runs, answer); !started) answer(error_of(std::move(started)));
}

Started PluginHost::run(std::string_view name, std::string_view args_json, const ByteRuns& runs,
                        PluginReply reply) const {
  if (!grants_.allows(name)) return std::unexpected(acl_refusal(name));
  const auto it = handlers_.find(name);
  if (it == handlers_.end()) return std::unexpected(std::string(name) + " is not available in Quillory on Linux");
  // Empty text counts as no arguments. Parsing without exceptions gives a discarded value on bad
  // JSON, so `[1]` and broken text get the same error, while `null` becomes an empty object below.
  Json args = Json::parse(args_json.empty() ? std::string_view("{}") : args_json, nullptr, false);
  if (args.is_discarded() || !(args.is_object() || args.is_null())) {
    return std::unexpected("invalid args for command `" + std::string(name) + "`: expected a JSON object");
  }
  if (args.is_null()) args = Json::object();
  if (!runs.empty() && !taking_bytes_.contains(name)) return std::unexpected(std::string(name) + " takes no byte runs");
  return it->second(args, runs, std::move(reply));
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
  // The parser stores non-negative integers as unsigned, so 0 and 7 pass, while -1, 7.0 and "7"
  // are refused.
  if (it == args.end() || !it->is_number_unsigned()) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                           "`: expected a resource id");
  }
  return it->get<std::uint64_t>();
}

std::optional<std::size_t> named_run_index(const Json& value, std::size_t run_count) {
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  const auto it = value.find("$bytes");
  // With two runs, {"$bytes": 1} gives 1 and {"$bytes": 2} gives nothing. The sign is tested
  // before the value is read as unsigned.
  if (it == value.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0 ||
      it->get<std::uint64_t>() >= run_count) {
    return std::nullopt;
  }
  return it->get<std::size_t>();
}

}  // namespace quillory::app
