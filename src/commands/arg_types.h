// The argument types of the command table. Each type names its key, converts
// one raw JSON value, and says whether a missing key or null means "none".
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/json_args.h"
#include "util/result.h"
#include "util/shared_bytes.h"

namespace quillory::commands {

// The single `args` argument of save_upload.
struct SaveUploadArgs {
  util::SharedBytes file_bytes;
  std::string file_name;
  std::string kind;
  std::optional<std::string> mime;
  std::optional<std::int64_t> folder_id;
};

// One element of set_folder_shares_cmd's `shares`; neither field is checked here.
struct SharePrincipal {
  std::string principal;
  std::string permission;
};

// One element of rename_files_cmd's `renames`.
struct FileRenameArg {
  std::int64_t file_id = 0;
  std::string name;
};

// How an argument reads in the printed command table: its key, its type
// ("text", "i64", "i32", "text[]", "bytes", "record" or "record[]"), whether
// a missing key or null is accepted, and for a record its name and fields.
struct ArgInfo {
  std::string_view key;
  std::string_view type;
  bool optional = false;
  std::string_view record;
  std::vector<ArgInfo> fields;
};

namespace arg {

template <class T, bool Optional>
struct Spec {
  using value_type = std::conditional_t<Optional, std::optional<T>, T>;
  static constexpr bool optional = Optional;
  std::string_view key;
};

struct Text : Spec<std::string, false> {
  static constexpr std::string_view type = "text";
  static constexpr std::string_view expects = "a string";
  [[nodiscard]] static std::expected<std::string, std::string> convert(RawValue v) { return to_text(v); }
};
struct OptText : Spec<std::string, true> {
  static constexpr std::string_view type = "text";
  static constexpr std::string_view expects = "a string";
  [[nodiscard]] static std::expected<std::string, std::string> convert(RawValue v) { return to_text(v); }
};
struct I64 : Spec<std::int64_t, false> {
  static constexpr std::string_view type = "i64";
  static constexpr std::string_view expects = "a 64-bit integer";
  [[nodiscard]] static std::expected<std::int64_t, std::string> convert(RawValue v) { return to_i64(v); }
};
struct OptI64 : Spec<std::int64_t, true> {
  static constexpr std::string_view type = "i64";
  static constexpr std::string_view expects = "a 64-bit integer";
  [[nodiscard]] static std::expected<std::int64_t, std::string> convert(RawValue v) { return to_i64(v); }
};
struct I32 : Spec<std::int32_t, false> {
  static constexpr std::string_view type = "i32";
  static constexpr std::string_view expects = "a 32-bit integer";
  [[nodiscard]] static std::expected<std::int32_t, std::string> convert(RawValue v) { return to_i32(v); }
};
struct TextArray : Spec<std::vector<std::string>, false> {
  static constexpr std::string_view type = "text[]";
  static constexpr std::string_view expects = "an array of strings";
  [[nodiscard]] static std::expected<std::vector<std::string>, std::string> convert(RawValue v);
};
struct Bytes : Spec<util::SharedBytes, false> {
  static constexpr std::string_view type = "bytes";
  static constexpr std::string_view expects = "an array of bytes";
  [[nodiscard]] static std::expected<util::SharedBytes, std::string> convert(RawValue v) { return to_bytes(v); }
};
struct Upload : Spec<SaveUploadArgs, false> {
  static constexpr std::string_view type = "record";
  static constexpr std::string_view record = "SaveUploadArgs";
  static std::vector<ArgInfo> fields();
  static constexpr std::string_view expects = "SaveUploadArgs";
  [[nodiscard]] static std::expected<SaveUploadArgs, std::string> convert(RawValue v);
};
struct Shares : Spec<std::vector<SharePrincipal>, false> {
  static constexpr std::string_view type = "record[]";
  static constexpr std::string_view record = "SharePrincipal";
  static std::vector<ArgInfo> fields();
  static constexpr std::string_view expects = "an array of SharePrincipal";
  [[nodiscard]] static std::expected<std::vector<SharePrincipal>, std::string> convert(RawValue v);
};

struct FileRenames : Spec<std::vector<FileRenameArg>, false> {
  static constexpr std::string_view type = "record[]";
  static constexpr std::string_view record = "FileRename";
  static std::vector<ArgInfo> fields();
  static constexpr std::string_view expects = "an array of FileRename";
  [[nodiscard]] static std::expected<std::vector<FileRenameArg>, std::string> convert(RawValue v);
};

}  // namespace arg

// The printed form of one argument spec.
template <class S>
ArgInfo describe_arg(const S& spec) {
  ArgInfo info{spec.key, S::type, S::optional, {}, {}};
  if constexpr (requires { S::record; }) {
    info.record = S::record;
    info.fields = S::fields();
  }
  return info;
}

// Converts a value by the type's rules; `raw` is empty when the key is
// missing. The error is only the description of the problem; the caller names
// the key and the command.
template <class S>
[[nodiscard]] std::expected<typename S::value_type, std::string> read_value(const S& spec,
                                                                            std::optional<RawValue> raw) {
  if (!raw || raw->is_null()) {
    if constexpr (S::optional) {
      return typename S::value_type{};
    } else {
      if (!raw) return std::unexpected("missing required key " + std::string(spec.key));
      return std::unexpected("expected " + std::string(S::expects) + ", found null");
    }
  }
  auto value = TRY(S::convert(*raw));
  return typename S::value_type(std::move(value));
}

template <class S>
[[nodiscard]] std::expected<typename S::value_type, std::string> read_arg(const S& spec, const ArgsObject& args) {
  return read_value(spec, args.find(spec.key));
}

}  // namespace quillory::commands
