/*
 * Turns the raw JSON of list and record arguments into typed values, and describes the record
 * fields for the printed table. Each record type has one field list; its convert passes that list
 * to convert_record, directly or element by element through convert_records, and its fields
 * function passes the same list to describe_fields. Single fields go through read_value, just as
 * top-level arguments do. The first bad field or element ends the conversion with an error text
 * that gains its position on the way out, and no partial result is returned.
 */
#include "commands/arg_types.h"

#include <tuple>

#include "util/result.h"

namespace quillory::commands::arg {
namespace {

// A record arrives either as an object (by key, other keys ignored) or as an
// array of exactly its fields in order. `Fields` are arg specs; the record is
// built from their values.
template <class Record, class... Fields>
[[nodiscard]] std::expected<Record, std::string> convert_record(RawValue value, std::string_view record_name,
                                                                const Fields&... fields) {
  // Where each field's value lies: by key in object form, by position in
  // array form.
  std::optional<ArgsObject> object;
  std::vector<RawValue> elements;
  // Empty text has no front character; the '\0' used in its place leads to the error branch below.
  const char first = value.text.empty() ? '\0' : value.text.front();
  if (first == '{') {
    object = ArgsObject::nested(value);
  } else if (first == '[') {
    auto parsed = TRY(array_elements(value));
    // The count must match even for optional fields, since fill indexes elements without a bounds
    // check. A save_upload array needs five values, with null for an absent mime or folderId;
    // three values give "expected SaveUploadArgs as an array of 5 values, found 3".
    if (parsed.size() != sizeof...(Fields)) {
      return std::unexpected("expected " + std::string(record_name) + " as an array of " +
                             std::to_string(sizeof...(Fields)) + " values, found " +
                             std::to_string(parsed.size()));
    }
    elements = std::move(parsed);
  } else {
    return std::unexpected("expected " + std::string(record_name) + " as an object or an array, found " +
                           std::string(value.type_name()));
  }

  // The outer optional marks a slot not yet filled, so no field type needs a default value. An
  // absent mime still fills its slot, with an empty inner optional.
  std::tuple<std::optional<typename Fields::value_type>...> values;
  std::string error;
  std::size_t index = 0;
  auto fill = [&](const auto& spec, auto& slot) {
    // A key missing from the object gives an empty raw, which read_value accepts only for optional
    // specs. In array form the position decides and the key serves error texts only.
    const std::optional<RawValue> raw = object ? object->find(spec.key) : std::optional(elements[index]);
    ++index;
    auto v = read_value(spec, raw);
    if (!v) {
      error = "field " + std::string(spec.key) + ": " + v.error();
      return false;
    }
    slot.emplace(std::move(*v));
    return true;
  };
  // The fold over && runs left to right and stops at the first failure, so index keeps step with
  // the fields and error describes the first bad one.
  const bool ok = std::apply([&](auto&... slot) { return (fill(fields, slot) && ...); }, values);
  if (!ok) return std::unexpected(error);
  // Members are initialised by position, so a field list must follow the member order of Record.
  // Swapping two fields of one type, such as principal and permission, would still compile and
  // exchange their values.
  return std::apply([](auto&... slot) { return Record{std::move(*slot)...}; }, values);
}

// The fields of each record, in array-form order: one list serves both
// parsing and the printed table.
auto save_upload_fields() {
  return std::tuple{Bytes{{"fileBytes"}}, Text{{"fileName"}}, Text{{"kind"}}, OptText{{"mime"}}, OptI64{{"folderId"}}};
}
auto share_principal_fields() { return std::tuple{Text{{"principal"}}, Text{{"permission"}}}; }
auto file_rename_fields() { return std::tuple{I64{{"fileId"}}, Text{{"name"}}}; }

// An array of records, each in either form; an error names the element.
template <class Record, class Tuple>
[[nodiscard]] std::expected<std::vector<Record>, std::string> convert_records(RawValue value,
                                                                              std::string_view record_name,
                                                                              const Tuple& fields) {
  auto elements = TRY(array_elements(value));
  std::vector<Record> out;
  out.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    auto record = std::apply(
        [&](const auto&... field) { return convert_record<Record>(elements[i], record_name, field...); }, fields);
    // Positions count from 0: if the second share lacks its permission, the text is "element 1:
    // field permission: missing required key permission".
    if (!record) return std::unexpected("element " + std::to_string(i) + ": " + record.error());
    out.push_back(std::move(*record));
  }
  return out;
}

template <class Tuple>
std::vector<ArgInfo> describe_fields(const Tuple& fields) {
  return std::apply([](const auto&... field) { return std::vector<ArgInfo>{describe_arg(field)...}; }, fields);
}

}  // namespace

std::vector<ArgInfo> Upload::fields() { return describe_fields(save_upload_fields()); }
std::vector<ArgInfo> Shares::fields() { return describe_fields(share_principal_fields()); }
std::vector<ArgInfo> FileRenames::fields() { return describe_fields(file_rename_fields()); }

[[nodiscard]] std::expected<std::vector<std::string>, std::string> TextArray::convert(RawValue v) {
  auto elements = TRY(array_elements(v));
  std::vector<std::string> out;
  out.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    auto text = to_text((elements)[i]);
    if (!text) return std::unexpected("element " + std::to_string(i) + ": " + text.error());
    out.push_back(std::move(*text));
  }
  return out;
}

[[nodiscard]] std::expected<SaveUploadArgs, std::string> Upload::convert(RawValue v) {
  return std::apply([&](const auto&... fields) { return convert_record<SaveUploadArgs>(v, record, fields...); },
                    save_upload_fields());
}

[[nodiscard]] std::expected<std::vector<SharePrincipal>, std::string> Shares::convert(RawValue v) {
  return convert_records<SharePrincipal>(v, record, share_principal_fields());
}

[[nodiscard]] std::expected<std::vector<FileRenameArg>, std::string> FileRenames::convert(RawValue v) {
  return convert_records<FileRenameArg>(v, record, file_rename_fields());
}

}  // namespace quillory::commands::arg
