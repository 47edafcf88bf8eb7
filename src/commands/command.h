// Command: one entry of the command table - a name, whether it runs on the
// calling thread (sync) or as a task on the pool (async), and a runner that
// parses the arguments in table order and then calls the body.
//
// A body is a plain function from the context and the parsed arguments to a
// Reply. Arguments are parsed one by one; the first failure answers with an
// invalid-arguments error that names the key and the command, and the body
// does not run.
#pragma once

#include <expected>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/arg_types.h"
#include "commands/context.h"
#include "commands/json_args.h"
#include "util/base64.h"
#include "util/byte_buffer.h"
#include "util/secret_bytes.h"
#include "util/result.h"

namespace quillory::commands {

using Json = nlohmann::ordered_json;
// A command's answer: one JSON value, or one error text.
using Reply = std::expected<Json, std::string>;

// A command that can answer raw bytes writes them into a util::ByteBuffer
// the host provides, so they land straight in the memory it sends on; run
// so, it answers done, or one error text.
using BytesReply = std::expected<void, std::string>;

enum class CommandKind { Sync, Async };

struct Command {
  std::string_view name;
  CommandKind kind;
  // The arguments in parsing order, as the printed table shows them.
  std::vector<ArgInfo> args;
  // Parses the arguments and runs the body.
  std::function<Reply(CommandContext&, const ArgsObject&)> run;
  // Parses the arguments only: the error run() would answer, or nothing.
  std::function<std::expected<void, std::string>(const ArgsObject&)> check_args;
  // For commands that can answer bytes: runs the body into the host's
  // buffer and answers the value that goes beside the bytes (null when the
  // bytes are the whole answer). Empty for the others.
  std::function<Reply(CommandContext&, const ArgsObject&, const util::ByteBuffer&)> run_bytes;
};

std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view problem);

namespace detail {

template <class Specs, std::size_t... I>
auto parse_all(std::string_view name, const Specs& specs, const ArgsObject& args, std::index_sequence<I...>)
    -> std::expected<std::tuple<typename std::tuple_element_t<I, Specs>::value_type...>, std::string> {
  std::tuple<std::optional<typename std::tuple_element_t<I, Specs>::value_type>...> values;
  std::string error;
  [[maybe_unused]] auto parse_one = [&](const auto& spec, auto& slot) {
    auto value = read_arg(spec, args);
    if (!value) {
      error = invalid_args_message(name, spec.key, value.error());
      return false;
    }
    slot.emplace(std::move(*value));
    return true;
  };
  if (!(parse_one(std::get<I>(specs), std::get<I>(values)) && ...)) return std::unexpected(error);
  return std::tuple<typename std::tuple_element_t<I, Specs>::value_type...>(std::move(*std::get<I>(values))...);
}

}  // namespace detail

// The body of a command whose work this build does not carry yet.
struct NotAvailable {};
inline constexpr NotAvailable pending{};

namespace detail {

template <class... Specs>
auto argument_checker(std::string_view name, const std::tuple<Specs...>& specs) {
  return [name, specs](const ArgsObject& args) -> std::expected<void, std::string> {
    TRY(parse_all(name, specs, args, std::index_sequence_for<Specs...>{}));
    return {};
  };
}

}  // namespace detail

template <class Body, class... Specs>
Command make_command(std::string_view name, CommandKind kind, Body body, Specs... specs) {
  if constexpr (std::is_same_v<Body, NotAvailable>) {
    return make_command(
        name, kind,
        [name](CommandContext&, auto&&...) -> Reply {
          return std::unexpected("command " + std::string(name) + " is not available yet");
        },
        specs...);
  } else {
    const std::tuple<Specs...> spec_tuple(specs...);
    auto run = [name, body = std::move(body), spec_tuple](CommandContext& ctx, const ArgsObject& args) -> Reply {
      auto parsed = TRY(detail::parse_all(name, spec_tuple, args, std::index_sequence_for<Specs...>{}));
      return std::apply([&](auto&&... values) { return body(ctx, std::move(values)...); }, std::move(parsed));
    };
    return Command{name, kind, {describe_arg(specs)...}, std::move(run), detail::argument_checker(name, spec_tuple), {}};
  }
}

namespace detail {

template <class Body, class... Specs>
auto bytes_runner(std::string_view name, Body body, const std::tuple<Specs...>& specs) {
  return [name, body = std::move(body), specs](CommandContext& ctx, const ArgsObject& args,
                                               const util::ByteBuffer& buffer) -> Reply {
    auto parsed = TRY(parse_all(name, specs, args, std::index_sequence_for<Specs...>{}));
    return std::apply([&](auto&&... values) { return body(ctx, buffer, std::move(values)...); }, std::move(parsed));
  };
}

}  // namespace detail

// A command whose body answers bytes: `body(ctx, buffer, args...)` writes
// them into `buffer`. Its JSON answer is their standard base64 text.
template <class Body, class... Specs>
Command make_bytes_command(std::string_view name, CommandKind kind, Body body, Specs... specs) {
  const std::tuple<Specs...> spec_tuple(specs...);
  auto whole = [body = std::move(body)](CommandContext& ctx, const util::ByteBuffer& buffer, auto&&... values) -> Reply {
    TRY(body(ctx, buffer, std::forward<decltype(values)>(values)...));
    return Json(nullptr);
  };
  auto run_bytes = detail::bytes_runner(name, std::move(whole), spec_tuple);
  auto run = [run_bytes](CommandContext& ctx, const ArgsObject& args) -> Reply {
    util::SecretBytes bytes;
    const util::ByteBuffer into_memory = [&](std::size_t size) -> std::expected<std::span<std::uint8_t>, std::string> {
      bytes = util::SecretBytes::uninitialized(size);
      return bytes.span();
    };
    TRY(run_bytes(ctx, args, into_memory));
    return Json(util::base64_encode(bytes.span()));
  };
  return Command{name, kind, {describe_arg(specs)...}, std::move(run), detail::argument_checker(name, spec_tuple),
                 std::move(run_bytes)};
}

// A command with a JSON answer that can also answer part of it as bytes,
// for callers that ask for bytes: `json_body(ctx, args...)` answers the
// whole value; `bytes_body(ctx, buffer, args...)` writes the large part
// into `buffer` and answers the rest.
template <class JsonBody, class BytesBody, class... Specs>
Command make_command_with_bytes_form(std::string_view name, CommandKind kind, JsonBody json_body, BytesBody bytes_body,
                                     Specs... specs) {
  Command command = make_command(name, kind, std::move(json_body), specs...);
  command.run_bytes = detail::bytes_runner(name, std::move(bytes_body), std::tuple<Specs...>(specs...));
  return command;
}

}  // namespace quillory::commands
