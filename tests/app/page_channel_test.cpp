// The program's side of the page channel, without a window: a call with its
// byte runs as sealed memory files, checked like any command call (secret,
// page address, argument rules), and byte answers in sealed memory files.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_config.h"
#include "app/http_facility.h"
#include "app/page_bridge.h"
#include "app/plugin_host.h"
#include "app/channel/shared_memory.h"
#include "app_test_support.h"
#include "commands/json_args.h"
#include "paths/app_paths.h"
#include "runtime/task_pool.h"
#include "support/core_fixture.h"
#include "util/base64.h"

namespace quillory::app {
namespace {

using apptest::run_until;

// A memory file holding `bytes` (then zeros up to `grow_to`), sealed as the
// page channel seals the runs the program maps (or left open to changes
// when `seal` is false).
int memory_file(const std::vector<std::uint8_t>& bytes, bool seal = true, std::uint64_t grow_to = 0) {
  const int fd = ::memfd_create("test-run", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  if (grow_to > bytes.size()) {
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(grow_to)), 0);
  }
  if (seal) {
    EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE), 0);
  }
  return fd;
}

std::vector<std::uint8_t> file_bytes(int fd, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  EXPECT_EQ(::pread(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
  return out;
}

class PageChannelTest : public ::testing::Test {
 protected:
  static const Grants& grants() {
    static const Grants g = [] { return build_compiled_config()->grants; }();
    return g;
  }

  PageChannelTest() {
    auto paths = core.app_paths.resolve();
    EXPECT_TRUE(paths && paths->ensure_all());
    // The profile commands create the tables the file commands use.
    EXPECT_TRUE(core.call("load_profile_data"));
  }

  ChannelResult call(ChannelCall in) {
    std::optional<ChannelResult> out;
    bridge.channel().call(std::move(in), [&out](ChannelResult r) { out = std::move(r); });
    EXPECT_TRUE(run_until([&] { return out.has_value(); }));
    return out.value_or(ChannelResult{false, "no answer", 0});
  }

  ChannelCall upload_call(std::vector<int> fds, std::vector<std::uint64_t> sizes,
                                      std::string secret = {}) {
    return ChannelCall{
        "save_upload", R"({"args":{"fileBytes":{"$bytes":0},"fileName":"scan.pdf","kind":"document"}})",
        secret.empty() ? bridge.secret() : secret, false, std::move(sizes), std::move(fds)};
  }

  testing::CoreFixture core;
  runtime::TaskPool pool{2};
  commands::Dispatcher dispatcher{core.ctx, pool};
  PluginHost plugins{grants()};
  std::string page = "quillory-app://localhost/home";
  PageBridge bridge{dispatcher, plugins, "quillory-app://localhost", [this] { return page; }};
};

TEST_F(PageChannelTest, UploadFromRunAndReadBackAsBytesAndAsBase64) {
  const std::vector<std::uint8_t> content = {0, 1, 2, 253, 254, 255, 7};
  const int fd = memory_file(content);
  const auto saved = call(upload_call({fd}, {content.size()}));
  ::close(fd);
  ASSERT_TRUE(saved.ok) << saved.text;
  const auto record = nlohmann::json::parse(saved.text);
  EXPECT_EQ(record["size"], content.size());

  // The page lends memory for the answer: too small at first (it grows), then
  // larger than the answer (only the answer's size counts), then reused.
  const std::string read_args = R"({"fileId":)" + record["id"].dump() + "}";
  const int lent = memory_file({9}, false);
  for (const std::size_t held : {std::size_t{1}, std::size_t{4096}}) {
    SCOPED_TRACE(held);
    ASSERT_EQ(::ftruncate(lent, static_cast<off_t>(held)), 0);
    const auto as_bytes = call({"read_file_bytes_cmd", read_args, bridge.secret(), true, {}, {}, lent});
    ASSERT_TRUE(as_bytes.ok) << as_bytes.text;
    ASSERT_EQ(as_bytes.answer_size, content.size());
    EXPECT_EQ(file_bytes(lent, content.size()), content);
    // Sealed against shrinking while the program writes into it.
    EXPECT_EQ(::fcntl(lent, F_GET_SEALS) & F_SEAL_SHRINK, F_SEAL_SHRINK);
  }
  ::close(lent);

  // Memory that cannot be sealed against shrinking is not written into.
  const int unsealable = ::memfd_create("test-answer", MFD_CLOEXEC);
  const auto refused = call({"read_file_bytes_cmd", read_args, bridge.secret(), true, {}, {}, unsealable});
  ::close(unsealable);
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.text.find("cannot be sealed"), std::string::npos) << refused.text;
  EXPECT_EQ(call({"read_file_bytes_cmd", read_args, bridge.secret(), true, {}, {}, -1}).text,
            "a command call through the page channel is malformed");

  const auto as_json = call({"read_file_bytes_cmd", read_args, bridge.secret(), false, {}, {}});
  ASSERT_TRUE(as_json.ok) << as_json.text;
  EXPECT_EQ(as_json.text, "\"AAEC/f7/Bw==\"");
}

// The page's process keeps the memory of the runs the program copies and
// reuses it: such a run may come unsealed, in memory larger than the run.
TEST_F(PageChannelTest, CopiedRunsMayComeInReusedMemory) {
  const int fd = memory_file({4, 5, 6, 7, 8}, false);
  const auto saved = call(upload_call({fd}, {3}));
  ::close(fd);
  ASSERT_TRUE(saved.ok) << saved.text;
  const auto id = nlohmann::json::parse(saved.text)["id"].get<std::int64_t>();
  EXPECT_EQ(core.call("read_file_bytes_cmd", R"({"fileId":)" + std::to_string(id) + "}")->dump(), "\"BAUG\"");
}

// The page's process sends its runs again and again in the memory files it
// keeps (sealed against shrinking): the program maps such a file once idle
// and reads later runs in place, out of that mapping; the call's answer,
// after which the page's process reuses the memory, waits until such a run
// is let go. Whichever way it is taken, a run gives exactly the bytes the
// file held when it was sent, also after the file grew beyond the mapping;
// a file that may shrink, or that only carried small runs, is not mapped,
// and a run copied out of it stays as sent whatever the memory holds next.
TEST(RunMappingsTest, EveryRunGivesTheBytesItWasSentWithWhetherCopiedOrReadInPlace) {
  RunMappings mappings;
  const int kept = ::memfd_create("test-kept-run", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(::fcntl(kept, F_ADD_SEALS, F_SEAL_SHRINK), 0);
  const int small_only = ::memfd_create("test-small-run", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(::fcntl(small_only, F_ADD_SEALS, F_SEAL_SHRINK), 0);
  const int open_file = ::memfd_create("test-open-run", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  struct Send {
    int fd;
    std::size_t size;
    std::uint8_t fill;
    bool gate;  // the call lets its runs be read in place
    bool in_place;
    std::size_t mapped_after;  // files mapped once idle
  };
  const std::size_t large = kRunMappedFrom;
  const Send sends[] = {
      {kept, large + 5, 1, true, false, 1},     // copied, then mapped
      {kept, large + 5, 2, true, true, 1},      // read in place
      {kept, 7, 3, true, true, 1},              // a short run in the same file
      {kept, large, 4, false, false, 1},        // a call that keeps no runs in place: copied out of the mapping
      {kept, 3 * large, 5, true, false, 1},     // the file grew past its mapping: copied, mapped again
      {kept, 3 * large - 1, 6, true, true, 1},  // in the new mapping
      {small_only, 4096, 7, true, false, 1},    // only small runs: copied, not mapped
      {open_file, large, 8, true, false, 1},    // not sealed against shrinking: copied each time
      {open_file, large, 9, true, false, 1},
  };
  for (const Send& send : sends) {
    SCOPED_TRACE("fill " + std::to_string(send.fill));
    struct stat st{};
    ASSERT_EQ(::fstat(send.fd, &st), 0);
    if (static_cast<std::size_t>(st.st_size) < send.size) {
      ASSERT_EQ(::ftruncate(send.fd, static_cast<off_t>(send.size)), 0);
    }
    const std::vector<std::uint8_t> bytes(send.size, send.fill);
    ASSERT_EQ(::pwrite(send.fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    auto in_place = std::make_shared<RunsInPlace>();
    auto run = mappings.take(send.fd, send.size, send.gate ? in_place.get() : nullptr);
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(std::ranges::equal(run->span(), bytes));
    bool answered = false;
    in_place->then([&answered] { answered = true; });
    EXPECT_EQ(answered, !send.in_place) << "the answer waits only for a run read in place";
    const std::vector<std::uint8_t> other(send.size, 0xee);
    if (!send.in_place) {
      ASSERT_EQ(::pwrite(send.fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
      EXPECT_TRUE(std::ranges::equal(run->span(), bytes));
    }
    *run = {};
    EXPECT_TRUE(apptest::run_until([&] { return answered && g_main_context_pending(nullptr) == FALSE; }));
    ASSERT_EQ(::pwrite(send.fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
    EXPECT_EQ(mappings.mapped(), send.mapped_after);
  }
  ::close(kept);
  ::close(small_only);
  ::close(open_file);
}

// The answer of a call waits for every run read in place, let go on any
// thread; the mapping they were read from stays while one is held.
TEST(RunMappingsTest, TheAnswerWaitsUntilEveryRunReadInPlaceIsLetGo) {
  constexpr std::size_t kSize = 4096;
  void* address = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(address, MAP_FAILED);
  static_cast<std::uint8_t*>(address)[0] = 42;
  auto mapping = std::make_shared<FileMapping>(address, kSize);
  auto in_place = std::make_shared<RunsInPlace>();
  std::shared_ptr<const void> first = in_place->hold(mapping);
  std::shared_ptr<const void> second = in_place->hold(mapping);
  mapping.reset();
  bool answered = false;
  in_place->then([&answered] { answered = true; });
  std::thread([run = std::move(first)]() mutable { run.reset(); }).join();
  EXPECT_TRUE(apptest::run_until([] { return g_main_context_pending(nullptr) == FALSE; }));
  EXPECT_FALSE(answered);
  EXPECT_EQ(static_cast<const std::uint8_t*>(address)[0], 42) << "the mapping stays while a run is held";
  std::thread([run = std::move(second)]() mutable { run.reset(); }).join();
  EXPECT_TRUE(apptest::run_until([&] { return answered; }));

  bool at_once = false;
  std::make_shared<RunsInPlace>()->then([&at_once] { at_once = true; });
  EXPECT_TRUE(at_once) << "with no run held the answer goes at once";
}

TEST(RunMappingsTest, MappingsGoWhenUnusedAndNoMoreThanTheLimitAreKept) {
  const auto lifetime = std::chrono::milliseconds(100);
  RunMappings mappings(lifetime, 2);
  std::vector<int> files;
  const auto send = [&](int fd) {
    const std::vector<std::uint8_t> bytes(kRunMappedFrom, static_cast<std::uint8_t>(fd));
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    auto in_place = std::make_shared<RunsInPlace>();
    auto run = mappings.take(fd, bytes.size(), in_place.get());
    EXPECT_TRUE(run && std::ranges::equal(run->span(), bytes));
    run = util::SharedBytes();
    EXPECT_TRUE(apptest::run_until([&] { return g_main_context_pending(nullptr) == FALSE; }));
  };
  for (int i = 0; i < 3; ++i) {
    files.push_back(::memfd_create("test-kept-run", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    ASSERT_EQ(::fcntl(files.back(), F_ADD_SEALS, F_SEAL_SHRINK), 0);
    send(files.back());
    EXPECT_EQ(mappings.mapped(), std::min(i + 1, 2));
  }
  // Files sent again after theirs went are mapped again, never more than two at once.
  send(files[2]);
  send(files[0]);
  EXPECT_EQ(mappings.mapped(), 2u);
  send(files[1]);
  EXPECT_EQ(mappings.mapped(), 2u);
  const auto used = std::chrono::steady_clock::now();
  EXPECT_TRUE(apptest::run_until([&] { return std::chrono::steady_clock::now() - used > 4 * lifetime; }));
  EXPECT_EQ(mappings.mapped(), 0u);
  for (const int fd : files) ::close(fd);
}

// The page's process lends the same memory file for its byte answers, and
// wipes it after each: whether an answer goes through the kernel (the
// first) or straight into the program's mapping of the file (once mapped
// while idle), the page finds the stored file's bytes in it.
TEST_F(PageChannelTest, EveryAnswerInALentFileHoldsTheStoredBytes) {
  std::vector<std::uint8_t> content(kRunMappedFrom + 3);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const int run = memory_file(content);
  const auto saved = call(upload_call({run}, {content.size()}));
  ::close(run);
  ASSERT_TRUE(saved.ok) << saved.text;
  const std::string read_args = R"({"fileId":)" + nlohmann::json::parse(saved.text)["id"].dump() + "}";
  const int lent = memory_file({}, false);
  for (int answer = 0; answer < 3; ++answer) {
    SCOPED_TRACE(answer);
    const auto read = call({"read_file_bytes_cmd", read_args, bridge.secret(), true, {}, {}, lent});
    ASSERT_TRUE(read.ok) << read.text;
    ASSERT_EQ(read.answer_size, content.size());
    EXPECT_EQ(file_bytes(lent, content.size()), content);
    const std::vector<std::uint8_t> zeros(content.size(), 0);
    ASSERT_EQ(::pwrite(lent, zeros.data(), zeros.size(), 0), static_cast<ssize_t>(zeros.size()));
    EXPECT_TRUE(apptest::run_until([&] { return g_main_context_pending(nullptr) == FALSE; }));
  }
  ::close(lent);
}

// The page's process sends every upload in the same kept memory file: once
// the program has mapped it, runs are read in place. Each upload stores the
// bytes it was sent with, though the page's process rewrites the memory as
// soon as it has the answer.
TEST_F(PageChannelTest, UploadsFromAKeptMemoryFileStoreTheBytesSentEachTime) {
  const std::size_t size = kRunMappedFrom + 3;
  const int kept = ::memfd_create("test-kept-run", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(::fcntl(kept, F_ADD_SEALS, F_SEAL_SHRINK), 0);
  ASSERT_EQ(::ftruncate(kept, static_cast<off_t>(size)), 0);
  for (int upload = 1; upload <= 3; ++upload) {
    SCOPED_TRACE(upload);
    std::vector<std::uint8_t> content(size);
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<std::uint8_t>(i * upload + upload);
    ASSERT_EQ(::pwrite(kept, content.data(), size, 0), static_cast<ssize_t>(size));
    const auto saved = call(upload_call({kept}, {size}));
    ASSERT_TRUE(saved.ok) << saved.text;
    const std::vector<std::uint8_t> wiped(size, 0);
    ASSERT_EQ(::pwrite(kept, wiped.data(), size, 0), static_cast<ssize_t>(size));
    EXPECT_TRUE(apptest::run_until([&] { return g_main_context_pending(nullptr) == FALSE; }));
    const std::string id = nlohmann::json::parse(saved.text)["id"].dump();
    const auto stored = core.call("read_file_bytes_cmd", R"({"fileId":)" + id + "}");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->get<std::string>() == util::base64_encode(content)) << "upload " << upload
                                                                            << " stored other bytes";
  }
  ::close(kept);
}

// The shell's own commands may keep a run past their answer, as a request
// keeps its body while the page goes on to read the response: their runs
// are copied, also out of a file the program keeps mapped, and their answer
// does not wait for them.
TEST_F(PageChannelTest, AShellCommandKeepingItsRunIsAnsweredAndKeepsTheBytesSent) {
  std::vector<util::SharedBytes> kept_runs;
  plugins.add_taking_bytes("plugin:http|fetch", [&](const Json&, const ByteRuns& runs) -> Reply {
    kept_runs = runs;
    return Json(1);
  });
  const std::size_t size = kRunMappedFrom;
  const int kept = ::memfd_create("test-kept-run", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(::fcntl(kept, F_ADD_SEALS, F_SEAL_SHRINK), 0);
  ASSERT_EQ(::ftruncate(kept, static_cast<off_t>(size)), 0);
  ASSERT_TRUE(call(upload_call({kept}, {size})).ok);
  EXPECT_TRUE(apptest::run_until([&] { return g_main_context_pending(nullptr) == FALSE; }));  // mapped now

  const std::vector<std::uint8_t> body(size, 0x5a);
  ASSERT_EQ(::pwrite(kept, body.data(), size, 0), static_cast<ssize_t>(size));
  const auto sent = call({"plugin:http|fetch", R"({"url":"http://127.0.0.1:9/","body":{"$bytes":0}})", bridge.secret(),
                          false, {size}, {kept}});
  EXPECT_TRUE(sent.ok) << sent.text;
  const std::vector<std::uint8_t> wiped(size, 0);
  ASSERT_EQ(::pwrite(kept, wiped.data(), size, 0), static_cast<ssize_t>(size));
  ASSERT_EQ(kept_runs.size(), 1u);
  EXPECT_TRUE(std::ranges::equal(kept_runs.front().span(), body));
  ::close(kept);
}

// A lent file is mapped only after a large answer went into it, and its
// mapping is lent to one answer at a time; an answer longer than the
// mapping (the file grew) goes through the kernel.
TEST(RunMappingsTest, AnAnswersMappingIsLentToOneAnswerAtATime) {
  RunMappings mappings;
  const int lent = ::memfd_create("test-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  const auto answer_of = [&](std::size_t size, std::uint8_t fill) {
    auto buffer = AnswerBuffer::lend(lent, mappings.lend_for_answer(lent));
    EXPECT_TRUE(buffer) << buffer.error();
    auto room = (*buffer)->allocate(size);
    EXPECT_TRUE(room) << room.error();
    std::ranges::fill(*room, fill);
    auto written = (*buffer)->finish();
    EXPECT_TRUE(written && *written == size);
    EXPECT_EQ(file_bytes(lent, size), std::vector<std::uint8_t>(size, fill));
    mappings.answered(lent, size);
    EXPECT_TRUE(apptest::run_until([&] { return g_main_context_pending(nullptr) == FALSE; }));
  };
  answer_of(4096, 1);
  EXPECT_EQ(mappings.mapped(), 0u) << "a small answer";
  EXPECT_FALSE(mappings.lend_for_answer(lent));
  answer_of(kRunMappedFrom, 2);
  EXPECT_EQ(mappings.mapped(), 1u);
  answer_of(kRunMappedFrom, 3);  // into the mapping
  {
    auto first = mappings.lend_for_answer(lent);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->span().size(), kRunMappedFrom);
    EXPECT_FALSE(mappings.lend_for_answer(lent));
  }
  answer_of(2 * kRunMappedFrom, 4);  // longer than the mapping: through the kernel, then mapped anew
  auto again = mappings.lend_for_answer(lent);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->span().size(), 2 * kRunMappedFrom);
  ::close(lent);
}

TEST_F(PageChannelTest, RefusesCallsThatAreNotFromTheProgramsOwnPage) {
  const int fd = memory_file({1, 2, 3});
  const std::string refused = "commands can only be called from the program's own pages";
  EXPECT_EQ(call(upload_call({fd}, {3}, "not-the-secret")).text, refused);
  page = "https://example.com/quillory-app://localhost/";
  EXPECT_EQ(call(upload_call({fd}, {3})).text, refused);
  ::close(fd);
  EXPECT_EQ(core.call("list_files_cmd")->dump(), "[]");
}

struct RunCase {
  const char* label;
  const char* args;
  std::vector<std::uint64_t> sizes;  // as announced; the file holds three bytes (and zeros up to grow_to)
  bool seal;
  const char* error;
  std::uint64_t grow_to = 0;
};

constexpr std::uint64_t kMapped = kCopiedRunLimit + 1;  // the smallest run that is mapped, not copied

class PageChannelRunTest : public PageChannelTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(PageChannelRunTest, RefusesWithTheArgumentRulesOrTheRunChecks) {
  const RunCase& c = GetParam();
  const int fd = memory_file({1, 2, 3}, c.seal, c.grow_to);
  std::vector<int> fds(c.sizes.size(), fd);
  const auto answer = call({"save_upload", c.args, bridge.secret(), false, c.sizes, fds});
  ::close(fd);
  ASSERT_FALSE(answer.ok) << answer.text;
  EXPECT_NE(answer.text.find(c.error), std::string::npos) << answer.text;
  EXPECT_EQ(core.call("list_files_cmd")->dump(), "[]");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageChannelRunTest,
    ::testing::Values(
        RunCase{"byte_above_255", R"({"args":{"fileBytes":[1,256],"fileName":"a","kind":"document"}})", {}, true,
                "invalid args `args` for command `save_upload`: field fileBytes: expected a byte (0 to 255), found 256"},
        RunCase{"missing_key", R"({"args":{"fileBytes":{"$bytes":0},"kind":"document"}})", {3}, true,
                "field fileName: missing required key fileName"},
        RunCase{"bytes_where_text_goes", R"({"args":{"fileBytes":{"$bytes":0},"fileName":{"$bytes":0},"kind":"document"}})",
                {3}, true, "field fileName: expected a string, found an object"},
        RunCase{"run_not_carried", R"({"args":{"fileBytes":{"$bytes":1},"fileName":"a","kind":"document"}})", {3}, true,
                "which the call does not carry"},
        // A run the program maps must be sealed and exactly as announced; a
        // copied one may come in larger memory, never in smaller.
        RunCase{"unsealed_mapped_run", R"({"args":{"fileBytes":{"$bytes":0},"fileName":"a","kind":"document"}})",
                {kMapped}, false, "not sealed against changes", kMapped},
        RunCase{"mapped_run_larger_than_announced",
                R"({"args":{"fileBytes":{"$bytes":0},"fileName":"a","kind":"document"}})", {kMapped}, true,
                "not the 67108865 it announced", kMapped + 1},
        RunCase{"size_not_as_announced", R"({"args":{"fileBytes":{"$bytes":0},"fileName":"a","kind":"document"}})", {9},
                false, "holds 3 bytes, not the 9 it announced"},
        // The caps are checked on the announced sizes, before any run is
        // mapped (a mapped run would fail on its size first).
        RunCase{"more_runs_than_allowed", R"({"args":{"fileBytes":{"$bytes":0},"fileName":"a","kind":"document"}})",
                std::vector<std::uint64_t>(commands::kMaxByteRuns + 1, 3), true,
                "a call carries at most 64 byte runs"},
        RunCase{"runs_larger_than_allowed_in_all",
                R"({"args":{"fileBytes":{"$bytes":0},"fileName":"a","kind":"document"}})",
                {commands::kMaxByteRunTotal, 1}, true, "the byte runs of a call hold at most 1024 MiB in all"}),
    [](const auto& info) { return std::string(info.param.label); });

// The memory the page lends for a byte answer is checked before anything
// touches it: what is refused keeps its size, content and seals.
TEST_F(PageChannelTest, AnswerMemoryThatIsNoSealableMemfdIsRefusedUntouched) {
  const auto saved = core.call("save_upload", R"({"args":{"fileBytes":[1,2,3,4,5],"fileName":"a","kind":"document"}})");
  ASSERT_TRUE(saved) << saved.error();
  const std::string read_args = R"({"fileId":)" + (*saved)["id"].dump() + "}";

  char plain_name[] = "/tmp/quillory-answer-XXXXXX";
  const int plain = ::mkstemp(plain_name);
  ASSERT_GE(plain, 0);
  ::unlink(plain_name);
  ASSERT_EQ(::write(plain, "	", 1), 1);
  const int unsealable = ::memfd_create("test-answer", MFD_CLOEXEC);
  ASSERT_EQ(::write(unsealable, "	", 1), 1);
  const int grow_sealed = memory_file({9}, false);
  ASSERT_EQ(::fcntl(grow_sealed, F_ADD_SEALS, F_SEAL_GROW), 0);
  const int write_sealed = memory_file({9}, false);
  ASSERT_EQ(::fcntl(write_sealed, F_ADD_SEALS, F_SEAL_WRITE), 0);

  struct Case {
    const char* label;
    int fd;
    const char* error;
  };
  const char* unsealable_error = "cannot be sealed: it is no memory file made for sealing";
  for (const Case& c : {Case{"a plain file", plain, unsealable_error},
                        Case{"a memfd made without sealing", unsealable, unsealable_error},
                        Case{"a memfd sealed against growing", grow_sealed, "is sealed against growing or writing"},
                        Case{"a memfd sealed against writing", write_sealed, "is sealed against growing or writing"}}) {
    SCOPED_TRACE(c.label);
    const int seals_before = ::fcntl(c.fd, F_GET_SEALS);
    const auto refused = call({"read_file_bytes_cmd", read_args, bridge.secret(), true, {}, {}, c.fd});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, std::string("the page's memory for the answer ") + c.error);
    struct stat st{};
    ASSERT_EQ(::fstat(c.fd, &st), 0);
    EXPECT_EQ(st.st_size, 1) << "the lent memory was resized";
    EXPECT_EQ(file_bytes(c.fd, 1), std::vector<std::uint8_t>{9});
    EXPECT_EQ(::fcntl(c.fd, F_GET_SEALS), seals_before) << "the lent memory was sealed";
    ::close(c.fd);
  }
}

TEST_F(PageChannelTest, CommandsWithoutAByteAnswerAndShellCommandsRefuseBytes) {
  const int lent = memory_file({}, false);
  EXPECT_EQ(call({"list_files_cmd", "{}", bridge.secret(), true, {}, {}, lent}).text,
            "command `list_files_cmd` does not answer raw bytes");
  EXPECT_EQ(call({"plugin:app|version", "{}", bridge.secret(), true, {}, {}, lent}).text,
            "the shell's own commands answer no bytes: plugin:app|version");
  EXPECT_EQ(call({"no_such_command", "{}", bridge.secret(), true, {}, {}, lent}).text,
            "command no_such_command not found");
  ::close(lent);
  plugins.add("plugin:app|version", [](const Json&) -> Reply { return Json("1.0.0"); });
  const int run = memory_file({1, 2, 3});
  EXPECT_EQ(call({"plugin:app|version", R"({"x":{"$bytes":0}})", bridge.secret(), false, {3}, {run}}).text,
            "plugin:app|version takes no byte runs");
  ::close(run);
}

// A command that answers part of its value as bytes: the bytes in the lent
// memory, the rest of the value as the answer's text.
TEST_F(PageChannelTest, DocumentCloudCopyAnswersItsEncryptedDataAsBytesBesideTheRest) {
  const std::vector<std::uint8_t> content(1000, 0x5a);
  const int run = memory_file(content);
  const int lent = memory_file({}, false);
  const auto sealed = call({"encrypt_document_for_cloud", R"({"fileBytes":{"$bytes":0}})", bridge.secret(), true,
                            {content.size()}, {run}, lent});
  ASSERT_TRUE(sealed.ok) << sealed.text;
  const auto rest = nlohmann::json::parse(sealed.text);
  EXPECT_TRUE(rest.contains("nonce") && rest.contains("device_encrypted_dek") && rest.contains("device_dek_nonce"))
      << sealed.text;
  EXPECT_FALSE(rest.contains("encrypted_data"));
  ASSERT_EQ(sealed.answer_size, (content.size() + 16 + 2) / 3 * 4);
  const auto text = file_bytes(lent, sealed.answer_size);
  auto ciphertext = util::base64_decode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  ASSERT_TRUE(ciphertext) << ciphertext.error();
  EXPECT_EQ(ciphertext->size(), content.size() + 16);
  ::close(run);
  ::close(lent);
}

// A byte answer the page asks the program to hold stays here under a
// resource id; a later call names it as one of its runs (beside runs that
// cross) and gets those very bytes. Closing it, or leaving it unused for its
// lifetime, lets it go; the oldest goes when too many are held.
class HeldAnswerTest : public PageChannelTest {
 protected:
  // The cloud copy of `content`, held: its id and size.
  std::pair<std::uint64_t, std::uint64_t> hold(PageBridge& through, const std::vector<std::uint8_t>& content) {
    const int run = memory_file(content);
    std::optional<ChannelResult> out;
    through.channel().call({"encrypt_document_for_cloud", R"({"fileBytes":{"$bytes":0}})", through.secret(), true,
                          {content.size()}, {run}, -1, true},
                         [&out](ChannelResult r) { out = std::move(r); });
    EXPECT_TRUE(run_until([&] { return out.has_value(); }));
    ::close(run);
    EXPECT_TRUE(out && out->ok) << (out ? out->text : "no answer");
    EXPECT_FALSE(out && nlohmann::json::parse(out->text).contains("encrypted_data"));
    return out ? std::pair{out->held, out->answer_size} : std::pair{std::uint64_t{0}, std::uint64_t{0}};
  }

  // Stores a file made of a crossing run, the held answer `rid`, and another crossing run.
  ChannelResult store_around(PageBridge& through, std::uint64_t rid) {
    const int head = memory_file({'<'});
    const int tail = memory_file({'>'});
    std::optional<ChannelResult> out;
    through.channel().call({"save_upload",
                          R"({"args":{"fileBytes":{"$bytes":1},"fileName":"copy.txt","kind":"document"},"x":[{"$bytes":0},{"$bytes":2}]})",
                          through.secret(), false, {1, 0, 1}, {head, tail}, -1, false, {0, rid, 0}},
                         [&out](ChannelResult r) { out = std::move(r); });
    EXPECT_TRUE(run_until([&] { return out.has_value(); }));
    ::close(head);
    ::close(tail);
    return out.value_or(ChannelResult{false, "no answer", 0});
  }
};

TEST_F(HeldAnswerTest, AHeldAnswerIsNamedAgainAsARunUntilItIsClosed) {
  const std::vector<std::uint8_t> content(70'000, 0x3c);
  const auto [rid, size] = hold(bridge, content);
  ASSERT_NE(rid, 0u);
  ASSERT_EQ(size, (content.size() + 16 + 2) / 3 * 4);

  // Named twice (a request sent again after a refused sign-in does so): the same bytes each time.
  for (int use = 0; use < 2; ++use) {
    const auto stored = store_around(bridge, rid);
    ASSERT_TRUE(stored.ok) << stored.text;
    const auto id = nlohmann::json::parse(stored.text)["id"].get<std::int64_t>();
    auto text = core.call("read_file_bytes_cmd", R"({"fileId":)" + std::to_string(id) + "}");
    ASSERT_TRUE(text) << text.error();
    auto bytes = util::base64_decode(text->get<std::string>());
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), size);
    auto ciphertext = util::base64_decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(ciphertext) << ciphertext.error();
    EXPECT_EQ(ciphertext->size(), content.size() + 16);
  }

  EXPECT_TRUE(bridge.channel().release_held(rid));
  EXPECT_FALSE(bridge.channel().release_held(rid));
  const auto gone = store_around(bridge, rid);
  EXPECT_FALSE(gone.ok);
  EXPECT_NE(gone.text.find("no held answer has the id " + std::to_string(rid)), std::string::npos) << gone.text;
  EXPECT_EQ(call({"save_upload", "{}", bridge.secret(), false, {1, 0}, {}, -1, false, {0, rid}}).text,
            "a command call through the page channel is malformed");  // a crossing run without its memory
}

TEST_F(HeldAnswerTest, UnusedAnswersExpireAndTheOldestGoesWhenTooManyAreHeld) {
  const std::vector<std::uint8_t> content(10, 1);
  std::vector<std::uint64_t> rids;
  for (std::size_t i = 0; i <= kMaxHeldAnswers; ++i) rids.push_back(hold(bridge, content).first);
  EXPECT_FALSE(bridge.channel().release_held(rids.front()));
  for (std::size_t i = 1; i < rids.size(); ++i) EXPECT_TRUE(store_around(bridge, rids[i]).ok) << i;

  // Every use renews an answer's time; left alone, it goes once its time is up.
  const auto lifetime = std::chrono::milliseconds(50);
  PageBridge brief{dispatcher, plugins, "quillory-app://localhost", [this] { return page; }, lifetime};
  const auto rid = hold(brief, content).first;
  EXPECT_TRUE(store_around(brief, rid).ok);
  const auto used = std::chrono::steady_clock::now();
  EXPECT_TRUE(run_until([&] { return std::chrono::steady_clock::now() - used > 4 * lifetime; }));
  EXPECT_FALSE(store_around(brief, rid).ok);
  EXPECT_FALSE(brief.channel().release_held(rid));
}


// A request body through the real HTTP facility: each run may be named once,
// and the parts are counted at their real sizes (a held answer's own, not
// the one announced for it) against the cap before anything is allocated.
// A refused body starts no request, and the program goes on answering.
TEST_F(HeldAnswerTest, ARequestBodyNamesEachRunOnceAndStaysWithinTheCap) {
  auto allow = AllowList::parse({"http://127.0.0.1:9/*"});
  ASSERT_TRUE(allow);
  HttpFacility http(*allow, std::nullopt, "Quillory-test");
  http.register_commands(plugins);
  const auto fetch = [&](const char* body, std::vector<std::uint64_t> sizes, std::vector<int> fds,
                         std::vector<std::uint64_t> held = {}) {
    return call({"plugin:http|fetch", std::string(R"({"url":"http://127.0.0.1:9/up","method":"POST","body":)") + body + "}",
                 bridge.secret(), false, std::move(sizes), std::move(fds), -1, false, std::move(held)});
  };
  const std::string refused = "invalid args `body` for command `plugin:http|fetch`: ";

  const int run = memory_file({1, 2, 3});
  EXPECT_EQ(fetch(R"([{"$bytes":0},{"$bytes":0}])", {3}, {run}).text,
            refused + "a byte run may be named only once in a body");
  EXPECT_EQ(fetch(R"([{"$bytes":0},{"$bytes":1},{"$bytes":0}])", {3, 3}, {run, run}).text,
            refused + "a byte run may be named only once in a body");
  const auto once = fetch(R"([{"$bytes":0},{"$bytes":1}])", {3, 3}, {run, run});
  EXPECT_TRUE(once.ok) << once.text;
  EXPECT_TRUE(http.close(nlohmann::json::parse(once.text).get<std::uint64_t>()));

  // A held answer announced as empty beside a mapped run that fills the cap
  // all but a little: over it at their real sizes. The run is a sparse
  // memory file, so the test itself needs no gigabyte.
  const auto [rid, held_size] = hold(bridge, std::vector<std::uint8_t>(4096, 7));
  ASSERT_NE(rid, 0u);
  const std::uint64_t big = commands::kMaxByteRunTotal - held_size + 1;
  const int sparse = ::memfd_create("test-sparse-run", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(::ftruncate(sparse, static_cast<off_t>(big)), 0);
  ASSERT_EQ(::fcntl(sparse, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE), 0);
  const auto over = fetch(R"([{"$bytes":0},{"$bytes":1}])", {big, 0}, {sparse}, {0, rid});
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.text, "the byte runs of a call hold at most 1024 MiB in all");
  ::close(sparse);

  // Still answering, the held answer included.
  const auto after = fetch(R"([{"$bytes":0},{"$bytes":1}])", {3, 0}, {run}, {0, rid});
  EXPECT_TRUE(after.ok) << after.text;
  if (after.ok) http.close(nlohmann::json::parse(after.text).get<std::uint64_t>());
  ::close(run);
}

// Whatever a command's handling throws (here: memory running out) answers
// the call with an error, on either channel's path; nothing leaves the
// signal handler, and later calls are answered as before.
TEST_F(PageChannelTest, ACallWhoseHandlingThrowsIsAnsweredWithAnError) {
  plugins.add_taking_bytes("plugin:http|fetch", [](const Json&, const ByteRuns&) -> Reply { throw std::bad_alloc(); });
  const int run = memory_file({1, 2, 3});
  const auto thrown = call({"plugin:http|fetch", R"({"body":{"$bytes":0}})", bridge.secret(), false, {3}, {run}});
  ::close(run);
  EXPECT_FALSE(thrown.ok);
  EXPECT_EQ(thrown.text, "there was not enough memory to carry out plugin:http|fetch");
  EXPECT_TRUE(call(upload_call({memory_file({4})}, {1})).ok);
}

// The idle mapping of memory files keeps a descriptor for each file that
// waits for it: a page flooding calls with new files makes no more wait
// than can be kept, and every call is answered.
TEST_F(PageChannelTest, AFloodOfCallsHoldsABoundedNumberOfDescriptors) {
  plugins.add_taking_bytes("plugin:http|fetch", [](const Json&, const ByteRuns&) -> Reply { return Json(nullptr); });
  const auto open_descriptors = [] {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
  };
  const std::size_t before = open_descriptors();
  std::size_t answered = 0;
  for (int i = 0; i < 200; ++i) {
    const int fd = ::memfd_create("test-flood", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kRunMappedFrom)), 0);
    ASSERT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    bridge.channel().call({"plugin:http|fetch", R"({"body":{"$bytes":0}})", bridge.secret(), false, {kRunMappedFrom}, {fd}},
                        [&answered](ChannelResult r) { answered += r.ok; });
    ::close(fd);
  }
  // Nothing idle has run yet: what waits holds its descriptors.
  EXPECT_LE(open_descriptors(), before + kMaxWaitingMappings);
  EXPECT_TRUE(run_until([&] { return answered == 200 && g_main_context_pending(nullptr) == FALSE; }));
  EXPECT_TRUE(call(upload_call({memory_file({5})}, {1})).ok);
}

}  // namespace
}  // namespace quillory::app
