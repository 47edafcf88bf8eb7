/*
 * Checks the way of a command call from raw JSON text to the typed values its body receives and
 * back to a reply. ArgsObject::parse validates the text, check_args and read_arg convert the
 * values, run_command adds the body, and Dispatcher finds the command by name and hands the reply
 * to a callback. The table tests walk command_table() itself, so descriptions, parser and printed
 * JSON are held to one another, while the parameterised cases pin single conversions and their
 * error texts. Byte arrays get tests of their own, since they may arrive as numbers or as runs
 * beside the JSON and may leave through a host's buffer.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <thread>
#include <algorithm>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "support/core_fixture.h"
#include "util/result.h"

namespace quillory::commands {
namespace {

// Returns a reference into the table, not a copy. An unknown name throws, so a misspelt command in
// a test case shows up as a failure naming it.
const Command& table_command(std::string_view name) {
  for (const Command& c : command_table()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("no command " + std::string(name));
}

// The fifty-two commands of the web interface and the phone; rename_files_cmd,
// which keeps the documents of a list item with it; the two commands of the
// statement's encrypted records.
TEST(CommandTableTest, HasFiftyFiveUniqueCommandsWithTheirKinds) {
  std::set<std::string_view> names;
  std::size_t sync = 0;
  for (const Command& c : command_table()) {
    names.insert(c.name);
    if (c.kind == CommandKind::Sync) ++sync;
  }
  EXPECT_EQ(names.size(), 55u);
  EXPECT_EQ(sync, 34u);  // the first 34 rows are synchronous
  // The count alone would still hold if a synchronous and an asynchronous row changed places. This
  // ties the kind to the position, so a new synchronous row belongs among the first ones, and both
  // the 34 here and the totals above move with it.
  for (std::size_t i = 0; i < command_table().size(); ++i) {
    EXPECT_EQ(command_table()[i].kind == CommandKind::Sync, i < 34) << command_table()[i].name;
  }
}

// A valid value of a described argument.
std::string sample_value(const ArgInfo& arg) {
  if (arg.type == "text") return R"("x")";
  // 1 fits both integer widths, so one sample serves i64 and i32.
  if (arg.type == "i64" || arg.type == "i32") return "1";
  if (arg.type == "text[]") return R"(["x"])";
  if (arg.type == "bytes") return "[1,2]";
  // Whatever type is left is taken for a record and built from its fields, optional ones included,
  // by calling this function again. The shares argument, for example, becomes
  // [{"principal":"x","permission":"x"}].
  std::string record = "{";
  for (const ArgInfo& field : arg.fields) {
    // A length above 1 means that a field already follows the opening brace, so the comma comes
    // only between fields.
    if (record.size() > 1) record += ",";
    record += "\"" + std::string(field.key) + "\":" + sample_value(field);
  }
  record += "}";
  return arg.type == "record[]" ? "[" + record + "]" : record;
}

// Writes the described arguments as one JSON object, leaving out the one named by the second
// parameter, if given. For get_credential without service the result is {"account":"x"}.
std::string sample_args(const Command& command, std::string_view without = {}) {
  std::string out = "{";
  for (const ArgInfo& arg : command.args) {
    if (arg.key == without) continue;
    if (out.size() > 1) out += ",";
    out += "\"" + std::string(arg.key) + "\":" + sample_value(arg);
  }
  return out + "}";
}

// The printed table is the parser's own description: values of the described
// types under the described keys are accepted, and leaving out a required
// key is refused by name.
TEST(CommandTableTest, DescribesExactlyTheArgumentsItParses) {
  for (const Command& command : command_table()) {
    const std::string all = sample_args(command);
    auto args = ArgsObject::parse(all);
    ASSERT_TRUE(args) << all;
    // check_args is given the arguments but no CommandContext, so going through the whole table
    // converts values without running a command's body.
    auto accepted = command.check_args(*args);
    EXPECT_TRUE(accepted) << command.name << " " << all << ": " << (accepted ? "" : accepted.error());
    // Only top-level arguments are left out in turn. Fields missing inside a record are covered by
    // the parameterised cases, such as upload_missing_name.
    for (const ArgInfo& arg : command.args) {
      const std::string without = sample_args(command, arg.key);
      auto partial = ArgsObject::parse(without);
      ASSERT_TRUE(partial) << without;
      auto checked = command.check_args(*partial);
      if (arg.optional) {
        EXPECT_TRUE(checked) << command.name << " without " << arg.key;
      } else {
        // Must stop the test here, because the next line reads the error, which exists only when
        // the check was refused.
        ASSERT_FALSE(checked) << command.name << " accepted " << without;
        EXPECT_NE(checked.error().find("`" + std::string(arg.key) + "`"), std::string::npos) << checked.error();
      }
    }
  }
}

TEST(CommandTableTest, PrintsNameKindAndArgumentsAsJson) {
  const Json table = describe_command_table();
  ASSERT_EQ(table["commands"].size(), command_table().size());
  // Stays null if the table has no save_upload, and the comparison below then fails.
  Json upload;
  for (const Json& entry : table["commands"]) {
    if (entry["name"] == "save_upload") upload = entry;
  }
  // The order of the fields matters beyond the printout: it is the order in which the array form
  // of the same record gives its values, as kUpload5 does.
  EXPECT_EQ(upload, Json::parse(R"({"name": "save_upload", "kind": "sync", "args": [
    {"key": "args", "type": "record", "optional": false, "record": "SaveUploadArgs", "fields": [
      {"key": "fileBytes", "type": "bytes", "optional": false},
      {"key": "fileName", "type": "text", "optional": false},
      {"key": "kind", "type": "text", "optional": false},
      {"key": "mime", "type": "text", "optional": true},
      {"key": "folderId", "type": "i64", "optional": true}]}]})"));
  EXPECT_EQ(table["commands"][0], Json::parse(R"({"name": "initialize_app", "kind": "sync", "args": []})"));
}

// Holds pointers to string literals, which live as long as the program, so the registered cases
// can keep them without copies.
struct ArgCase {
  const char* label;
  const char* command;
  const char* args;
  // Empty: the arguments are accepted. Otherwise a text the error contains.
  const char* error;
};

class ArgumentRulesTest : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgumentRulesTest, AcceptsOrNamesKeyAndCommand) {
  const ArgCase& c = GetParam();
  const Command& command = table_command(c.command);
  auto args = ArgsObject::parse(c.args);
  // The text of each case has to be valid JSON. A refusal then comes from converting a value, not
  // from parsing.
  ASSERT_TRUE(args) << args.error();
  auto checked = command.check_args(*args);
  if (std::string(c.error).empty()) {
    EXPECT_TRUE(checked) << checked.error();
  } else {
    ASSERT_FALSE(checked) << "accepted";
    EXPECT_NE(checked.error().find(c.error), std::string::npos) << checked.error();
    // The error has to name the command as well as the key, since the caller sees only this text.
    EXPECT_NE(checked.error().find("for command `" + std::string(c.command) + "`"), std::string::npos)
        << checked.error();
  }
}

// The array form gives the upload's fields by position: bytes, name, kind, mime, folder id. Here
// mime is null and the folder id is 7.
const char* kUpload5 = R"({"args":[[1,2,3],"a.pdf","document",null,7]})";
// In the array form even a trailing optional value needs its place, so four values are refused.
// The object form may simply leave the key out.
const char* kUpload4 = R"({"args":[[1,2,3],"a.pdf","document",null]})";

// Integers are judged by how they are written: 5.0 and 5e0 are refused although their value is
// whole. The limits are tried on both sides, 9223372036854775807 being 2^63-1 and 2147483647 being
// 2^31-1. Unknown keys are ignored at the top level and inside a record. Each label becomes part
// of a test name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentRulesTest,
    ::testing::Values(
        ArgCase{"i64_plain", "read_file_bytes_cmd", R"({"fileId":5})", ""},
        ArgCase{"i64_negative", "read_file_bytes_cmd", R"({"fileId":-5})", ""},
        ArgCase{"i64_string", "read_file_bytes_cmd", R"({"fileId":"5"})", "`fileId`"},
        ArgCase{"i64_fraction", "read_file_bytes_cmd", R"({"fileId":1.5})", "`fileId`"},
        ArgCase{"i64_whole_float", "read_file_bytes_cmd", R"({"fileId":5.0})", "`fileId`"},
        ArgCase{"i64_exponent", "read_file_bytes_cmd", R"({"fileId":5e0})", "`fileId`"},
        ArgCase{"i64_null", "read_file_bytes_cmd", R"({"fileId":null})", "`fileId`"},
        ArgCase{"i64_missing", "read_file_bytes_cmd", R"({})", "missing required key fileId"},
        ArgCase{"i64_max", "read_file_bytes_cmd", R"({"fileId":9223372036854775807})", ""},
        ArgCase{"i64_min", "read_file_bytes_cmd", R"({"fileId":-9223372036854775808})", ""},
        ArgCase{"i64_two_to_63", "read_file_bytes_cmd", R"({"fileId":9223372036854775808})", "out of range"},
        ArgCase{"i64_below_min", "read_file_bytes_cmd", R"({"fileId":-9223372036854775809})", "out of range"},
        ArgCase{"i32_max", "decrypt_cloud_sync_data",
                R"({"dataType":"p","encryptedData":"","nonce":"","encryptedDek":"","version":2147483647})", ""},
        ArgCase{"i32_two_to_31", "decrypt_cloud_sync_data",
                R"({"dataType":"p","encryptedData":"","nonce":"","encryptedDek":"","version":2147483648})",
                "`version`"},
        ArgCase{"text_null", "get_credential", R"({"service":null,"account":"a"})", "`service`"},
        ArgCase{"text_number", "get_credential", R"({"service":"s","account":1})", "`account`"},
        ArgCase{"first_failure_wins", "get_credential", R"({"service":1,"account":1})", "`service`"},
        ArgCase{"extra_keys_ignored", "get_credential", R"({"service":"s","account":"a","x":[1,{}]})", ""},
        ArgCase{"optional_missing", "list_files_cmd", R"({})", ""},
        ArgCase{"optional_null", "list_files_cmd", R"({"folderId":7,"limit":null})", ""},
        ArgCase{"optional_wrong_type", "list_files_cmd", R"({"limit":"10"})", "`limit`"},
        ArgCase{"opt_text_missing", "complete_secure_handshake", R"({"responseJson":"{}"})", ""},
        ArgCase{"byte_array", "encrypt_document_for_cloud", R"({"fileBytes":[0, 255 ,7]})", ""},
        ArgCase{"byte_array_empty", "encrypt_document_for_cloud", R"({"fileBytes":[ ]})", ""},
        ArgCase{"byte_256", "encrypt_document_for_cloud", R"({"fileBytes":[1,256]})", "found 256"},
        ArgCase{"byte_negative", "encrypt_document_for_cloud", R"({"fileBytes":[-1]})", "`fileBytes`"},
        ArgCase{"byte_fraction", "encrypt_document_for_cloud", R"({"fileBytes":[1.0]})", "`fileBytes`"},
        ArgCase{"byte_string", "encrypt_document_for_cloud", R"({"fileBytes":["1"]})", "`fileBytes`"},
        ArgCase{"byte_not_array", "encrypt_document_for_cloud", R"({"fileBytes":"AQI="})", "`fileBytes`"},
        ArgCase{"text_array", "print_profile_sections_cmd", R"({"sections":["assets","loans"]})", ""},
        ArgCase{"text_array_mixed", "print_profile_sections_cmd", R"({"sections":["assets",3]})", "element 1"},
        ArgCase{"upload_object", "save_upload",
                R"({"args":{"fileBytes":[1],"fileName":"a","kind":"image","extra":true}})", ""},
        ArgCase{"upload_object_no_optionals", "save_upload",
                R"({"args":{"fileBytes":[],"fileName":"a","kind":"document"}})", ""},
        ArgCase{"upload_missing_name", "save_upload", R"({"args":{"fileBytes":[],"kind":"document"}})",
                "field fileName"},
        ArgCase{"upload_bad_byte", "save_upload",
                R"({"args":{"fileBytes":[256],"fileName":"a","kind":"document"}})", "field fileBytes"},
        ArgCase{"upload_array_five", "save_upload", kUpload5, ""},
        ArgCase{"upload_array_four", "save_upload", kUpload4, "array of 5 values, found 4"},
        ArgCase{"shares_both_forms", "set_folder_shares_cmd",
                R"({"folderId":1,"shares":[{"principal":"p","permission":"read"},["q","write"]]})", ""},
        ArgCase{"shares_array_three", "set_folder_shares_cmd", R"({"folderId":1,"shares":[["q","w","x"]]})",
                "array of 2 values, found 3"},
        ArgCase{"shares_missing_field", "set_folder_shares_cmd",
                R"({"folderId":1,"shares":[{"principal":"p"}]})", "field permission"},
        ArgCase{"renames_both_forms", "rename_files_cmd", R"({"renames":[{"fileId":1,"name":"a.pdf"},[2,"b.pdf"]]})",
                ""},
        ArgCase{"renames_id_not_integer", "rename_files_cmd", R"({"renames":[{"fileId":"1","name":"a.pdf"}]})",
                "element 0: field fileId"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ArgsObjectTest, RefusesInvalidJsonAndNonObjects) {
  for (const char* bad : {"", "[]", "null", "{", R"({"a":1,})", R"({"a":01})", R"({"a":"\x"})", "{} x",
                          R"({"a":"\ud800"})", "{\"a\":\"\x01\"}"}) {
    auto parsed = ArgsObject::parse(bad);
    // Either stage may refuse a bad string, but one of them must. An input without the key a has
    // no second stage: if parse let it through, the lookup below would fail the test.
    if (parsed) {
      // Structurally valid; a lone surrogate is refused when the text is read.
      auto v = parsed->find("a");
      ASSERT_TRUE(v) << bad;
      EXPECT_FALSE(to_text(*v)) << bad;
    }
  }
  // These two must be refused by parse itself. The second is a run of bytes cut off before its
  // closing bracket, so decoding bytes during validation must not hide the broken end.
  EXPECT_FALSE(ArgsObject::parse("[]"));
  EXPECT_FALSE(ArgsObject::parse(R"({"a":[1,2)"));
}

TEST(ArgsObjectTest, DecodesEscapesAndLastDuplicateWins) {
  auto args = ArgsObject::parse(R"( {"k":"a\"b\\\/\n\u00e9\ud83d\ude00", "k2":1, "k2":2} )");
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(*to_text(*args->find("k")), "a\"b\\/\n\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(*to_i64(*args->find("k2")), 2);
  // Keys are matched with their case: k2 exists, K2 does not.
  EXPECT_FALSE(args->find("K2"));
}

// Returns a value, so it cannot use the ASSERT macros, which need a void function. It records a
// failure and returns an empty vector before anything missing is dereferenced. The bytes are
// copied out because the decoded value is local.
std::vector<std::uint8_t> bytes_arg(const ArgsObject& args, std::string_view key) {
  auto v = args.find(key);
  EXPECT_TRUE(v) << key;
  if (!v) return {};
  auto bytes = to_bytes(*v);
  EXPECT_TRUE(bytes) << bytes.error();
  if (!bytes) return {};
  return {bytes->span().begin(), bytes->span().end()};
}

// Byte arrays are decoded while the text is validated, whatever their spacing
// and wherever they stand; anything that is not a byte leaves the array to
// the slow path, which names the first offending element.
TEST(ArgsObjectTest, ByteArraysDecodeWhileValidating) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> bytes;
  };
  // The rows cover the four JSON whitespace characters, the empty and the one-element array. In
  // the last row a nested array that is not bytes comes first and must not disturb the decoding of
  // b.
  for (const Case& c : std::vector<Case>{{R"({"b":[0,255,7]})", {0, 255, 7}},
                                         {R"({"b":[ 0 , 255 ,7 ]})", {0, 255, 7}},
                                         {"{\"b\":[\n1,\r\n2\t,3]}", {1, 2, 3}},
                                         {R"({"b":[]})", {}},
                                         {R"({"b":[9]})", {9}},
                                         {R"({"x":[1,[2,3]],"b":[4]})", {4}}}) {
    SCOPED_TRACE(c.text);
    auto args = ArgsObject::parse(c.text);
    ASSERT_TRUE(args) << args.error();
    EXPECT_EQ(bytes_arg(*args, "b"), c.bytes);
  }

  // Long enough to leave the first small buffer, ending on every digit count.
  std::string text = R"({"args":{"fileName":"f","fileBytes":[)";
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 5000; ++i) {
    // 37 is odd, so the values run through all 256 bytes before repeating, mixing one, two and
    // three digits. For i = 7 the product is 259 and the byte is 3.
    const auto b = static_cast<std::uint8_t>((i * 37) % 256);
    expected.push_back(b);
    text += (i ? "," : "") + std::to_string(b);
  }
  text += R"(],"kind":"document"}})";
  auto args = ArgsObject::parse(text);
  ASSERT_TRUE(args) << args.error();
  auto upload = read_arg(arg::Upload{{"args"}}, *args);
  ASSERT_TRUE(upload) << upload.error();
  EXPECT_TRUE(std::ranges::equal(upload->file_bytes.span(), expected));

  // The second member is a text the error must contain; a null pointer means that the input must
  // already fail to parse, as 01 does for its leading zero. In the other rows parse succeeds and
  // the refusal comes only from to_bytes.
  for (const auto& [bad, found] : std::vector<std::pair<const char*, const char*>>{
           {R"({"b":[1,2,300]})", "found 300"},
           {R"({"b":[1,-2]})", "found -2"},
           {R"({"b":[01]})", nullptr},  // not JSON at all
           {R"({"b":[1,2.5]})", "found 2.5"},
           {R"({"b":[1,true]})", "found a boolean"},
           {R"({"b":[1,[2]]})", "found an array"}}) {
    SCOPED_TRACE(bad);
    auto parsed = ArgsObject::parse(bad);
    if (found == nullptr) {
      EXPECT_FALSE(parsed);
      continue;
    }
    ASSERT_TRUE(parsed) << parsed.error();
    auto bytes = to_bytes(*parsed->find("b"));
    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.error().find(found), std::string::npos) << bytes.error();
  }
}

// The page's binary channel sends byte runs beside the JSON; {"$bytes": N}
// stands for run N where a byte array is read, and nowhere else.
TEST(ArgsObjectTest, ByteRunsStandInForByteArrays) {
  const std::vector<std::uint8_t> run0 = {9, 8, 7};
  const std::vector<std::uint8_t> run1 = {1};
  const std::vector<util::SharedBytes> runs = {util::SharedBytes::copy_of(run0), util::SharedBytes::copy_of(run1)};

  // Run 1 is named before run 0, and run 0 is used twice, so runs are looked up by index and not
  // used up in order. The marker also works as the first value of an upload in array form.
  auto args = ArgsObject::parse(R"({"a":{"$bytes":1},"b":{"$bytes":0},"args":[{"$bytes":0},"n","document",null,null]})", runs);
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(bytes_arg(*args, "a"), run1);
  EXPECT_EQ(bytes_arg(*args, "b"), run0);
  auto upload = read_arg(arg::Upload{{"args"}}, *args);
  ASSERT_TRUE(upload) << upload.error();
  EXPECT_TRUE(std::ranges::equal(upload->file_bytes.span(), run0));

  // With two runs the valid indexes are 0 and 1. An object whose only key is $bytes counts as a
  // marker even when its index is unusable, and the error says so; another key beside it, or a
  // different name, makes it an ordinary object.
  for (const auto& [text, error] : std::vector<std::pair<const char*, const char*>>{
           {R"({"b":{"$bytes":2}})", "which the call does not carry"},
           {R"({"b":{"$bytes":-1}})", "which the call does not carry"},
           {R"({"b":{"$bytes":"0"}})", "which the call does not carry"},
           {R"({"b":{"$bytes":0,"x":1}})", "found an object"},
           {R"({"b":{"bytes":0}})", "found an object"}}) {
    SCOPED_TRACE(text);
    auto parsed = ArgsObject::parse(text, runs);
    ASSERT_TRUE(parsed);
    auto bytes = to_bytes(*parsed->find("b"));
    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.error().find(error), std::string::npos) << bytes.error();
  }

  // Without runs (every caller but the page channel) the marker is just an object.
  auto plain = ArgsObject::parse(R"({"b":{"$bytes":0}})");
  ASSERT_TRUE(plain);
  auto bytes = to_bytes(*plain->find("b"));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), "expected an array of bytes, found an object");
}

TEST(ArgsObjectTest, ByteRunsAreCappedInNumberAndInAll) {
  // Exactly the permitted number of runs is accepted, though the empty object refers to none of
  // them. The limit counts the runs carried, not the runs used.
  const std::vector<util::SharedBytes> most(kMaxByteRuns, util::SharedBytes::copy_of(std::vector<std::uint8_t>{1}));
  EXPECT_TRUE(ArgsObject::parse("{}", most));
  auto one_too_many = most;
  one_too_many.push_back(most.front());
  auto refused = ArgsObject::parse("{}", one_too_many);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "a call carries at most 64 byte runs");

  // The total, without a gigabyte in memory: sizes as a caller announces them.
  const std::uint64_t half = kMaxByteRunTotal / 2;
  EXPECT_EQ(byte_runs_refusal(std::vector<std::uint64_t>{half, half}), std::nullopt);
  // The first list is one byte over the limit. In the second, plain 64-bit addition would wrap
  // round to 1 and look small, so the check must notice the overflow.
  for (const auto& sizes : {std::vector<std::uint64_t>{half, half, 1}, std::vector<std::uint64_t>{UINT64_MAX, 2}}) {
    EXPECT_EQ(byte_runs_refusal(sizes), "the byte runs of a call hold at most 1024 MiB in all");
  }
}

// A call can ask for its answer as raw bytes; only commands with a bytes form
// accept that, and their JSON answer is the same bytes in base64.
TEST(CommandParsingTest, ByteAnswersGoIntoTheHostsBuffer) {
  // The body asks for n bytes through out and fills them with 1, 2, 3 and so on. It does not know
  // whether the buffer belongs to the host or is to become base64, so one body serves both kinds
  // of answer.
  Command c = make_bytes_command(
      "bytes_of", CommandKind::Sync,
      [](CommandContext&, const util::ByteBuffer& out, std::int64_t n) -> BytesReply {
        auto buffer = TRY(out(static_cast<std::size_t>(n)));
        for (std::size_t i = 0; i < buffer.size(); ++i) (buffer)[i] = static_cast<std::uint8_t>(i + 1);
        return {};
      },
      arg::I64{{"n"}});
  testing::CoreFixture core;
  // Without a buffer from the caller the bytes 1, 2, 3 come back as the base64 text AQID.
  auto json = run_command(c, core.ctx, R"({"n":3})");
  ASSERT_TRUE(json) << json.error();
  EXPECT_EQ(*json, Json("AQID"));

  std::vector<std::uint8_t> host;
  // The third member supplies the buffer once the size is known. It refers to host, so host must
  // outlive the call, and the span it returns points straight into that vector.
  Call call{R"({"n":3})", {}, [&](std::size_t n) -> std::expected<std::span<std::uint8_t>, std::string> {
              host.resize(n);
              return std::span(host);
            }};
  auto raw = run_command(c, core.ctx, call);
  ASSERT_TRUE(raw) << raw.error();
  // The reply carries no data of its own here, because the bytes are already in host.
  EXPECT_EQ(*raw, Json(nullptr));
  EXPECT_EQ(host, (std::vector<std::uint8_t>{1, 2, 3}));

  call.args_json = R"({"n":"3"})";
  auto refused = run_command(c, core.ctx, call);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("invalid args `n` for command `bytes_of`"), std::string::npos);

  // The call still has its buffer function, and that alone is the reason for refusal: the leftover
  // key n would be ignored as an extra one.
  auto no_bytes_form = run_command(table_command("list_files_cmd"), core.ctx, call);
  ASSERT_FALSE(no_bytes_form);
  EXPECT_EQ(no_bytes_form.error(), "command `list_files_cmd` does not answer raw bytes");
}

// The body receives the parsed values; optional "none" is an empty optional.
TEST(CommandParsingTest, BodyReceivesParsedValues) {
  // The body's parameters follow the order of the argument descriptions at the end of the call,
  // and each description fixes the type its parameter receives.
  Command c = make_command(
      "echo", CommandKind::Sync,
      [](CommandContext&, std::optional<std::int64_t> folder, std::optional<std::int64_t> limit,
         SaveUploadArgs upload) -> Reply {
        return Json{{"folder", folder ? Json(*folder) : Json()},
                    {"limit", limit ? Json(*limit) : Json()},
                    {"bytes", std::vector<std::uint8_t>(upload.file_bytes.span().begin(), upload.file_bytes.span().end())},
                    {"name", upload.file_name},
                    {"mime", upload.mime ? Json(*upload.mime) : Json()},
                    {"folder_id", upload.folder_id ? Json(*upload.folder_id) : Json()}};
      },
      arg::OptI64{{"folderId"}}, arg::OptI64{{"limit"}}, arg::Upload{{"args"}});
  testing::CoreFixture core;
  // The null limit arrives as an empty optional and is printed as null again, while the upload
  // comes in its array form with all five values set.
  auto reply = run_command(c, core.ctx, R"({"folderId":7,"limit":null,"args":[[9,8],"n.txt","document","text/plain",3]})");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(), R"({"folder":7,"limit":null,"bytes":[9,8],"name":"n.txt","mime":"text/plain","folder_id":3})");
}

class DispatcherTest : public ::testing::Test {
 protected:
  testing::CoreFixture core;
  runtime::TaskPool pool{2};
  // Declared last because it is given both core.ctx and pool. Members are built in the order of
  // declaration and destroyed in reverse, so both exist for as long as the dispatcher does.
  Dispatcher dispatcher{core.ctx, pool};
};

TEST_F(DispatcherTest, UnknownNamesAreNotHandledAndNotAnswered) {
  // Names must match exactly: a capital letter, a trailing space, a mere beginning and an empty
  // name are all refused. False with no answer leaves the caller to deal with the call.
  for (const char* name : {"Initialize_app", "initialize_app ", "load_private_signing_key", "", "initialize"}) {
    bool answered = false;
    EXPECT_FALSE(dispatcher.dispatch(name, "{}", [&](Reply) { answered = true; })) << name;
    EXPECT_FALSE(answered) << name;
  }
}

TEST_F(DispatcherTest, SyncCommandAnswersOnCallingThreadBeforeReturning) {
  std::optional<Reply> reply;
  std::thread::id answered_on;
  // The id is text, so the command is refused at its arguments and the test needs no stored file.
  // dispatch still returns true, as the name was known and an answer was given.
  EXPECT_TRUE(dispatcher.dispatch("read_file_bytes_cmd", R"({"fileId":"5"})", [&](Reply r) {
    reply = std::move(r);
    answered_on = std::this_thread::get_id();
  }));
  // Read without waiting: a synchronous command has to have answered by the time dispatch returns.
  ASSERT_TRUE(reply);
  EXPECT_EQ(answered_on, std::this_thread::get_id());
  ASSERT_FALSE(*reply);
  EXPECT_NE(reply->error().find("invalid args `fileId` for command `read_file_bytes_cmd`"), std::string::npos);
}

TEST_F(DispatcherTest, AsyncArgumentErrorIsAnsweredFromItsTask) {
  // Carries the reply and the answering thread's id over to the test. get() below blocks until the
  // callback has run, so nothing is read too early.
  std::promise<std::pair<Reply, std::thread::id>> done;
  EXPECT_TRUE(dispatcher.dispatch("decrypt_cloud_sync_data",
                                  R"({"dataType":"profile","encryptedData":"","nonce":"","encryptedDek":"","version":2147483648})",
                                  [&](Reply r) { done.set_value({std::move(r), std::this_thread::get_id()}); }));
  auto [reply, thread] = done.get_future().get();
  EXPECT_NE(thread, std::this_thread::get_id());
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().find("`version`"), std::string::npos) << reply.error();
}

TEST_F(DispatcherTest, InvalidJsonIsAnArgumentError) {
  std::optional<Reply> reply;
  // The text ends after the colon, so parsing itself fails. The name is known all the same, and
  // the caller gets true and an error naming the command. The reply is read at once, which relies
  // on get_credential being synchronous.
  EXPECT_TRUE(dispatcher.dispatch("get_credential", "{\"service\":", [&](Reply r) { reply = std::move(r); }));
  ASSERT_TRUE(reply);
  ASSERT_FALSE(*reply);
  EXPECT_NE(reply->error().find("get_credential"), std::string::npos);
}

}  // namespace
}  // namespace quillory::commands
