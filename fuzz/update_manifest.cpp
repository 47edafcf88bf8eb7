// The update feed's release manifest and the minisign texts it carries.
// Each input is read as a release manifest; the signature of a manifest that
// reads is read as a minisign signature and checked against the package
// below with the seeds' key (the seeds carry real signatures, so the whole
// check runs). The input is also read as a minisign signature and as
// a minisign public key on its own. Versions that read are ordered
// consistently, and an update is offered exactly when the feed's version
// is greater than the running one.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "app/minisign.h"
#include "app/release_manifest.h"
#include "app/semver.h"
#include "fuzz_support.h"

namespace {

using namespace quillory;
using fuzz::bytes_of;
using fuzz::text_of;

// The seeds' public key (fuzz/update_seeds.py makes it together with the
// seeds, whose signatures are over this package).
constexpr std::string_view kPackage = "quillory update package\n";

const app::MinisignPublicKey& harness_key() {
  static const app::MinisignPublicKey key = [] {
    std::ifstream in(QUILLORY_FUZZ_UPDATE_KEY);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = app::MinisignPublicKey::parse(text);
    FUZZ_CHECK(parsed.has_value(), "the seeds' public key reads (" QUILLORY_FUZZ_UPDATE_KEY ")");
    return *parsed;
  }();
  return key;
}

void check_signature_text(std::string_view text) {
  auto sig = app::MinisignSignature::parse(text);
  if (!sig) {
    FUZZ_CHECK(!sig.error().empty(), "a signature that does not read says why");
    return;
  }
  auto verified = app::minisign_verify(harness_key(), *sig, bytes_of(kPackage));
  if (!verified) FUZZ_CHECK(!verified.error().empty(), "a failed check says why");
  (void)app::minisign_verify(harness_key(), *sig, bytes_of(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = text_of(data, size);
  static const app::SemVer running = *app::SemVer::parse("1.0.1");

  auto release = app::parse_release_manifest(text, app::current_platform_key());
  if (release) {
    FUZZ_CHECK(!release->url.empty() && !release->signature.empty(), "a release names its package and signature");
    const int order = app::compare(release->version, running);
    FUZZ_CHECK(order == -app::compare(running, release->version), "versions order both ways alike");
    FUZZ_CHECK(app::compare(release->version, release->version) == 0, "a version equals itself");
    FUZZ_CHECK(app::offers_update(*release, running) == (order > 0), "an update is offered for a newer version");
    auto again = app::SemVer::parse(release->version_text);
    FUZZ_CHECK(again && app::compare(*again, release->version) == 0, "the version text reads the same again");
    auto canonical = app::SemVer::parse(release->version.text());
    FUZZ_CHECK(canonical && canonical->text() == release->version.text(), "the canonical text reads back");
    check_signature_text(release->signature);
  } else {
    FUZZ_CHECK(release.error().starts_with("invalid release manifest: "), "a refused manifest says so");
  }

  check_signature_text(text);
  if (auto key = app::MinisignPublicKey::parse(text); !key) {
    FUZZ_CHECK(!key.error().empty(), "a key that does not read says why");
  }
  return 0;
}
