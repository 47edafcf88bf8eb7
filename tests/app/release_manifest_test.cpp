// The release manifest of the update feed.
#include "app/release_manifest.h"

#include <gtest/gtest.h>

namespace quillory::app {
namespace {

// The dereference relies on this text being a valid version. The manifests below are judged
// against it: 1.0.2 counts as an update, 1.0.1 and 1.0.0 do not.
const SemVer kRunning = *SemVer::parse("1.0.1");

TEST(ReleaseManifest, ReadsPlatformPackage) {
  // The two platforms carry different addresses and signatures, so taking the wrong entry shows up
  // as "s1" where "s2" is expected. The unknown key "extra" must not make parsing fail and has to
  // stay readable through `raw`.
  auto r = parse_release_manifest(R"({"version":"1.0.2","notes":"Fixes","pub_date":"2024-05-01T10:00:00Z",
      "platforms":{"darwin-aarch64":{"url":"https://x/mac","signature":"s1"},
                   "linux-x86_64":{"url":"https://x/linux","signature":"s2"}},"extra":1})",
                                  "linux-x86_64");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->version_text, "1.0.2");
  EXPECT_EQ(r->notes, "Fixes");
  EXPECT_EQ(r->pub_date, "2024-05-01T10:00:00Z");
  EXPECT_EQ(r->url, "https://x/linux");
  EXPECT_EQ(r->signature, "s2");
  EXPECT_EQ(r->raw["extra"], 1);
  EXPECT_TRUE(offers_update(*r, kRunning));
}

TEST(ReleaseManifest, ReadsTopLevelPackageAndNameForVersion) {
  // There is no "version" here, so "name" supplies it, and its leading "v" is accepted: "v1.0.1"
  // equals the running 1.0.1. Without "platforms", the package is read from the top level.
  auto r = parse_release_manifest(R"({"name":"v1.0.1","url":"https://x/p","signature":"s"})", "linux-x86_64");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->url, "https://x/p");
  EXPECT_FALSE(r->notes);
  EXPECT_FALSE(offers_update(*r, kRunning)) << "the same version is no update";
  auto older = parse_release_manifest(R"({"version":"1.0.0","url":"u","signature":"s"})", "linux-x86_64");
  ASSERT_TRUE(older);
  EXPECT_FALSE(offers_update(*older, kRunning));
}

TEST(ReleaseManifest, RefusesInvalidManifests) {
  struct Case {
    const char* body;
    const char* expect;
  };
  // Apart from the first two bodies, which are no JSON object at all, each row spoils one part of
  // an otherwise usable manifest. The second text is a fragment of the reason expected for it.
  const Case cases[] = {
      {"not json", "not JSON"},
      {"[]", "not a JSON object"},
      {R"({"url":"u","signature":"s"})", "\"version\" is missing"},
      {R"({"version":"1.0","url":"u","signature":"s"})", "invalid version"},
      {R"({"version":2,"url":"u","signature":"s"})", "\"version\""},
      {R"({"version":"1.0.2","signature":"s"})", "\"url\" is missing"},
      {R"({"version":"1.0.2","url":"u"})", "\"signature\" is missing"},
      {R"({"version":"1.0.2","notes":5,"url":"u","signature":"s"})", "\"notes\" is not text"},
      {R"({"version":"1.0.2","pub_date":"yesterday","url":"u","signature":"s"})", "RFC 3339"},
      {R"({"version":"1.0.2","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "no package for platform linux-x86_64"},
      {R"({"version":"1.0.2","platforms":{"linux-x86_64":{"url":"u"}}})", "\"signature\" is missing for platform"},
  };
  for (const Case& c : cases) {
    auto r = parse_release_manifest(c.body, "linux-x86_64");
    ASSERT_FALSE(r) << c.body;
    // The shared prefix alone would also accept a refusal for some other reason, so the row's own
    // fragment is looked for as well.
    EXPECT_NE(r.error().find("invalid release manifest"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(c.expect), std::string::npos) << c.body << " -> " << r.error();
  }
}

}  // namespace
}  // namespace quillory::app
