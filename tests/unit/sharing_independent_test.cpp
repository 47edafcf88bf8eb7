// Section sharing against a second party written independently in Python
// (tests/independent/sharing_peer.py, on the `cryptography` package): the
// peer wraps a data key for our identity that decrypt_shared_section opens,
// and opens a data key that encrypt_dek_for_sharing wrapped for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/ed25519.h"
#include "crypto/random.h"
#include "sharing/section_crypto.h"
#include "sharing_test_support.h"

namespace quillory::test {
namespace {

// An absolute path, so the search path plays no part; SetUp tests for this same file.
constexpr const char* kPython = "/usr/bin/python3";
// The build must define QUILLORY_SOURCE_DIR as a string.
const std::string kPeerScript = std::string(QUILLORY_SOURCE_DIR) + "/tests/independent/sharing_peer.py";

// Runs the peer with `request` on its standard input; its JSON answer, or a
// test failure and an empty object.
Json run_peer(const std::filesystem::path& scratch, const std::string& mode, const Json& request) {
  // Named after the mode, so a later call with the same mode overwrites the request. That works
  // because each call waits for the peer to finish.
  const std::filesystem::path in = scratch / ("peer-" + mode + ".json");
  {
    // The inner block closes the file, so the whole request is on disk before the shell opens it.
    std::ofstream out(in, std::ios::binary | std::ios::trunc);
    out << request.dump();
  }
  const std::string command = std::string(kPython) + " '" + kPeerScript + "' " + mode + " < '" + in.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    // ADD_FAILURE records the failure and carries on, whereas an ASSERT cannot be used in a
    // function that returns a value.
    ADD_FAILURE() << "cannot start " << command;
    return Json::object();
  }
  std::string output;
  char buffer[4096];
  // Standard error is not redirected, so messages the peer writes there stay out of the JSON.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // The raw wait status is zero only for a normal exit with code 0, so this also catches a peer
  // killed by a signal.
  if (status != 0) {
    ADD_FAILURE() << command << " exited with status " << status << "; output: " << output;
    return Json::object();
  }
  return Json::parse(output);
}

// An Ed25519 seed is 32 bytes. Each call draws a new one, so each use gives the peer a new
// identity.
std::string seed_b64() {
  const auto seed = crypto::random_array<32>();
  return util::base64_encode(seed);
}

class SharingIndependentPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so a machine without Python reports a
    // skip, not a failure.
    if (!std::filesystem::exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
  }
};

TEST_F(SharingIndependentPeerTest, PeerWrapsAKeyThatWeOpen) {
  Installation me;
  // Covers text with a non-ASCII letter, empty text and a single byte.
  for (const std::string text : {"{\"estate.will.location\":\"Ng\u0101 Tai Law, Level 3\"}", "", "x"}) {
    SCOPED_TRACE(text);
    // The peer acts as the owner here: the seed is its identity and our public key names the
    // recipient. It answers with the public key that we must pass on as the owner's.
    Json shared = run_peer(me.core.home.root(), "share-to",
                           {{"seed", seed_b64()}, {"recipient_public_key", me.public_key}, {"text", text}});
    // After a failed run the answer is an empty object, so the test stops before it reads fields
    // from it.
    ASSERT_TRUE(shared.contains("encrypted_dek")) << shared.dump();
    Json opened = me.ok("decrypt_shared_section", {{"encryptedData", shared["encrypted_data"]},
                                                   {"nonce", shared["nonce"]},
                                                   {"encryptedDek", shared["encrypted_dek"]},
                                                   {"ownerPublicKey", shared["public_key"]}});
    EXPECT_EQ(opened["plaintext"], text);
  }
}

TEST_F(SharingIndependentPeerTest, PeerOpensAKeyThatWeWrapped) {
  Installation me;
  auto device_key = me.core.keys.get_device_key();
  ASSERT_TRUE(device_key);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string seed = seed_b64();
    const std::string peer_key = text_of(run_peer(me.core.home.root(), "public-key", {{"seed", seed}})["public_key"]);
    // Derives the public key from the same seed with our own code, so a mismatch in key derivation
    // shows up here and not later as a failed unwrap.
    auto our_view = crypto::Ed25519SigningKey::from_seed(unb64(seed));
    ASSERT_TRUE(our_view);
    EXPECT_EQ(peer_key, util::base64_encode(our_view->public_key())) << "both derive the same identity";

    const std::string text = "section " + std::to_string(round) + " \u2713";
    Json sealed = me.ok("encrypt_section_for_storage", {{"sectionData", text}});
    // Only the data key is wrapped anew for the peer. The section's ciphertext and nonce go to the
    // peer below just as they were sealed for storage.
    Json wrapped = me.ok("encrypt_dek_for_sharing", {{"encryptedDek", sealed["encrypted_dek"]},
                                                     {"dekNonce", sealed["dek_nonce"]},
                                                     {"recipientPublicKey", peer_key}});
    Json opened = run_peer(me.core.home.root(), "open-from",
                           {{"seed", seed},
                            {"sender_public_key", me.public_key},
                            {"encrypted_dek", wrapped["encrypted_dek"]},
                            {"encrypted_data", sealed["encrypted_data"]},
                            {"nonce", sealed["nonce"]}});
    EXPECT_EQ(opened["plaintext"], text);
    // Recovers the data key from the stored copy with the device key, which gives a reference for
    // the key the peer unwrapped.
    auto dek = sharing::decrypt_dek_with_device_key(text_of(sealed["encrypted_dek"]), text_of(sealed["dek_nonce"]),
                                                    device_key->span());
    ASSERT_TRUE(dek);
    EXPECT_EQ(opened["dek"], util::base64_encode(dek->span())) << "the peer holds exactly our data key";
  }
}

}  // namespace
}  // namespace quillory::test
