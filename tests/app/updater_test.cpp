// The updater against a local feed: manifests, minisign-signed packages made
// with the minisign tool, and a temporary copy of the program file as the
// installed program.
#include "app/updater.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "util/base64.h"

namespace quillory::app {
namespace {

using apptest::Answer;
using apptest::LocalServer;
using apptest::MinisignKeys;
using apptest::read_file;
using apptest::TempDir;
using apptest::write_file;
namespace fs = std::filesystem;

// Gives each test its own signing key, local feed and installed program. A test usually calls
// make() for an updater and publish() to fill the feed, then check(), whose answer carries the
// `rid` that the download and install calls need.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys = MinisignKeys::make(work.path(), "release");
    install_dir = work.path() / "installed";
    fs::create_directory(install_dir);
    target = install_dir / "quillory";
    fs::copy_file(QUILLORY_APP_PATH, target);
    original = identity(target);
    // The new release: any program for this computer that differs from the installed one.
    package = read_file("/bin/true");
    // The tests recognise a finished install by the new content, so the two programs must differ;
    // unequal sizes prove that without reading the installed one. The package must also be a real
    // program, since the updater refuses anything else.
    ASSERT_NE(package.size(), original.size);
  }

  // What tells the installed file apart without reading it whole: replacing
  // it (a rename over it) gives it a new inode.
  struct FileIdentity {
    ino_t inode = 0;
    off_t size = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  // Taken once in SetUp and again after a refused install. Equal values mean that no other file
  // was renamed over the target.
  static FileIdentity identity(const fs::path& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return {st.st_ino, st.st_size};
  }

  std::unique_ptr<Updater> make(bool with_key = true) {
    UpdaterSettings settings;
    settings.endpoints = {server.url("/latest.json")};
    // The key is handed over as base64 of the whole public key text, the same wrapping that
    // publish() gives the signature. With `with_key` false the setting stays unset, and check()
    // then answers with an error.
    if (with_key) settings.public_key = *MinisignPublicKey::parse(util::base64_encode(keys.public_text()));
    settings.current_version = *SemVer::parse("1.0.1");
    settings.install_target = target;
    settings.user_agent = "Quillory-test";
    return std::make_unique<Updater>(std::move(settings));
  }

  // Publishes `bytes` as the package of release `version`, signed by `signer`.
  void publish(const std::string& version, const std::string& bytes, const MinisignKeys& signer,
               const std::string& served_bytes = "") {
    // The file has to be written before signing, because the signer works on the file and not on
    // the bytes in memory.
    const fs::path file = work.path() / ("package-" + version);
    write_file(file, bytes);
    const std::string signature = util::base64_encode(signer.sign(file));
    // The signature covers `bytes`, while the server may hand out `served_bytes` instead; this is
    // how a package altered after signing is staged. An empty `served_bytes` means that the signed
    // bytes themselves are served.
    server.route("/package", {200, served_bytes.empty() ? bytes : served_bytes});
    // The package is listed under the key of the computer running the test, so the updater finds
    // it on whichever platform the tests are built for.
    const Json manifest{{"version", version},
                        {"notes", "Better things"},
                        {"pub_date", "2025-01-02T03:04:05Z"},
                        {"platforms", {{current_platform_key(), {{"url", server.url("/package")},
                                                                  {"signature", signature}}}}}};
    server.route("/latest.json", {200, manifest.dump(), "application/json"});
  }

  [[nodiscard]] Reply check(Updater& updater) {
    Answer answer;
    updater.check(answer.sink());
    EXPECT_TRUE(answer.wait());
    // The reply comes through the sink, so it may still be empty after the wait. It then becomes
    // the error "no answer", which a caller's assertion can report like any other failure.
    return answer.reply.value_or(std::unexpected("no answer"));
  }

  [[nodiscard]] Reply download_and_install(Updater& updater, std::uint64_t rid, std::vector<Json>* events = nullptr) {
    Answer answer;
    // Progress events are collected only when the caller passes a vector; otherwise they are
    // dropped.
    updater.download_and_install(
        rid, [events](const Json& e) { if (events) events->push_back(e); }, answer.sink());
    EXPECT_TRUE(answer.wait());
    return answer.reply.value_or(std::unexpected("no answer"));
  }

  // Counts every entry, so 1 means the program alone and a package left behind would make it 2.
  std::size_t files_in_install_dir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(install_dir), fs::directory_iterator()));
  }

  // Declared first and therefore destroyed last: the server and the keys are gone before the
  // folder object is.
  TempDir work;
  LocalServer server;
  MinisignKeys keys;
  fs::path install_dir;
  fs::path target;
  FileIdentity original;
  std::string package;
};

TEST_F(UpdaterTest, NoUpdateWhenTheFeedSaysSo) {
  auto updater = make();
  // The same updater meets four feed answers in turn. Status 204 and a manifest of the running
  // version are both successes with a null value; status 500 and a manifest without a package are
  // errors. Callers can thus tell "nothing new" from "could not check".
  server.route("/latest.json", {204, ""});
  Reply none = check(*updater);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->is_null());

  publish("1.0.1", package, keys);
  Reply same = check(*updater);
  ASSERT_TRUE(same) << same.error();
  EXPECT_TRUE(same->is_null()) << "the running version is no update";

  server.route("/latest.json", {500, "oops"});
  Reply failed = check(*updater);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("update check failed"), std::string::npos) << failed.error();

  server.route("/latest.json", {200, "{\"version\": \"1.0.2\"}", "application/json"});
  Reply invalid = check(*updater);
  ASSERT_FALSE(invalid);
  EXPECT_NE(invalid.error().find("invalid release manifest"), std::string::npos) << invalid.error();
}

TEST_F(UpdaterTest, SignedNewerReleaseIsDownloadedVerifiedAndInstalled) {
  auto updater = make();
  publish("1.0.2", package, keys);
  Reply offered = check(*updater);
  ASSERT_TRUE(offered) << offered.error();
  ASSERT_TRUE(offered->is_object());
  EXPECT_EQ((*offered)["version"], "1.0.2");
  EXPECT_EQ((*offered)["currentVersion"], "1.0.1");
  EXPECT_EQ((*offered)["date"], "2025-01-02T03:04:05Z");
  EXPECT_EQ((*offered)["body"], "Better things");
  EXPECT_EQ((*offered)["rawJson"]["version"], "1.0.2");

  std::vector<Json> events;
  // The `rid` from the offer names the release to install; the version itself is not passed again.
  Reply installed = download_and_install(*updater, (*offered)["rid"].get<std::uint64_t>(), &events);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(target), package);
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The package arrives as plain bytes without file permissions, so the execute bit must be set by
  // the install.
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the installed program stays executable";
  EXPECT_EQ(files_in_install_dir(), 1u);

  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front()["event"], "Started");
  EXPECT_EQ(events.front()["data"]["contentLength"], package.size());
  EXPECT_EQ(events.back()["event"], "Finished");
  std::size_t downloaded = 0;
  // Skips the first and last events, which are "Started" and "Finished": of five events, those at
  // 1 to 3 are looked at. Their chunk lengths are parts, not running totals, so they must add up
  // to the package size.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    downloaded += events[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(downloaded, package.size());
}

TEST_F(UpdaterTest, PackagesThatDoNotVerifyAreNeverInstalled) {
  const MinisignKeys stranger = MinisignKeys::make(work.path(), "stranger");
  std::string tampered = package;
  // One flipped bit keeps the size the same, so a length check could not notice the change; only
  // the signature can.
  tampered[tampered.size() / 2] ^= 0x01;
  struct Case {
    const char* what;
    std::function<void()> publish_it;
    const char* expect;
  };
  // The lambdas run inside the loop, not here, because each one overwrites the feed that the row
  // before it set up. The last row has a valid signature from the right key, so it reaches the
  // check of the content.
  const Case cases[] = {
      {"tampered package", [&] { publish("1.0.2", package, keys, tampered); }, "signature does not verify"},
      {"signed with another key", [&] { publish("1.0.2", package, stranger); }, "another key"},
      {"signed, but not a program", [&] { publish("1.0.2", "just text", keys); }, "not a Linux program"},
  };
  for (const Case& c : cases) {
    c.publish_it();
    auto updater = make();
    Reply offered = check(*updater);
    // The offer succeeds in all three cases; the refusal is expected only once the package is
    // downloaded and installed.
    ASSERT_TRUE(offered && offered->is_object()) << c.what;
    Reply installed = download_and_install(*updater, (*offered)["rid"].get<std::uint64_t>());
    ASSERT_FALSE(installed) << c.what;
    EXPECT_NE(installed.error().find(c.expect), std::string::npos) << c.what << ": " << installed.error();
    EXPECT_TRUE(identity(target) == original) << c.what << ": the installed program is untouched";
    EXPECT_EQ(files_in_install_dir(), 1u) << c.what << ": the rejected package is removed";
  }
}

TEST_F(UpdaterTest, DownloadThenInstallAndTheirMisuse) {
  auto updater = make();
  publish("1.0.2", package, keys);
  Reply offered = check(*updater);
  ASSERT_TRUE(offered && offered->is_object());
  const auto rid = (*offered)["rid"].get<std::uint64_t>();

  // Known `rid`, but nothing downloaded yet: install() must answer with an error rather than start
  // the download itself.
  Answer early;
  updater->install(rid, early.sink());
  ASSERT_TRUE(early.wait());
  // `reply` is an optional holding a Reply. The star unwraps the optional, which wait() has shown
  // to be filled, and the assertion then tests the Reply's own success.
  ASSERT_FALSE(*early.reply);
  EXPECT_EQ(early.reply->error(), "the update has not been downloaded");

  Answer downloaded;
  updater->download(rid, [](const Json&) {}, downloaded.sink());
  ASSERT_TRUE(downloaded.wait());
  ASSERT_TRUE(*downloaded.reply) << downloaded.reply->error();
  EXPECT_TRUE(identity(target) == original) << "download alone replaces nothing";

  Answer installed;
  updater->install(rid, installed.sink());
  ASSERT_TRUE(installed.wait());
  ASSERT_TRUE(*installed.reply) << installed.reply->error();
  EXPECT_EQ(read_file(target), package);

  // A successful install uses up the `rid`, so the same call a second time is refused.
  Answer gone;
  updater->install(rid, gone.sink());
  ASSERT_TRUE(gone.wait());
  EXPECT_FALSE(*gone.reply);
}

TEST_F(UpdaterTest, BuildWithoutAKeyNeverLooksForUpdates) {
  auto updater = make(false);
  // A newer, properly signed release is on offer, so the missing key is the only thing that can
  // stop the update. The empty request list at the end shows that the updater gave up before
  // contacting the feed.
  publish("1.0.2", package, keys);
  Reply none = check(*updater);
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("no update signing key"), std::string::npos);
  EXPECT_TRUE(server.seen().empty());
}

}  // namespace
}  // namespace quillory::app
