// Minisign keys and signatures made by the minisign tool itself.
#include "app/minisign.h"

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "util/base64.h"

namespace quillory::app {
namespace {

using apptest::MinisignKeys;
using apptest::read_file;
using apptest::TempDir;
using apptest::write_file;

// Checks the parsing of minisign keys and signatures and the verification of content held in
// memory or in a file. The fixture makes two key pairs and one package file; tests sign that file,
// parse the resulting text and verify it, whole or altered. Both signature kinds are covered, the
// legacy one over the content itself and the prehashed one over its hash.
std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    keys = MinisignKeys::make(dir.path(), "release");
    other = MinisignKeys::make(dir.path(), "other");
    file = dir.path() / "package.bin";
    write_file(file, content);
  }
  TempDir dir;
  MinisignKeys keys;
  MinisignKeys other;
  std::filesystem::path file;
  std::string content = std::string("a package\n") + std::string(100000, 'x');
};

TEST_F(Minisign, AcceptsGenuineSignaturesInEveryForm) {
  for (const bool legacy : {false, true}) {
    const std::string sig_text = keys.sign(file, legacy);
    // The key as the file, as the base64 of the file (the configured form) and as its key line.
    const std::string pub = keys.public_text();
    // Drops the comment line, leaving the base64 key line.
    const std::string key_line = pub.substr(pub.find('\n') + 1);
    for (const std::string& key_text : {pub, util::base64_encode(pub), key_line}) {
      auto key = MinisignPublicKey::parse(key_text);
      ASSERT_TRUE(key) << key.error();
      for (const std::string& sig_form : {sig_text, util::base64_encode(sig_text)}) {
        auto sig = MinisignSignature::parse(sig_form);
        ASSERT_TRUE(sig) << sig.error();
        EXPECT_EQ(sig->prehashed, !legacy);
        EXPECT_EQ(sig->trusted_comment, "test release");
        EXPECT_TRUE(minisign_verify(*key, *sig, bytes_of(content)));
        auto from_file = minisign_verify_file(*key, *sig, file);
        EXPECT_TRUE(from_file) << from_file.error();
      }
    }
  }
}

TEST_F(Minisign, RefusesTamperedFilesOtherKeysAndEditedComments) {
  auto key = *MinisignPublicKey::parse(keys.public_text());
  auto other_key = *MinisignPublicKey::parse(other.public_text());
  for (const bool legacy : {false, true}) {
    const std::string sig_text = keys.sign(file, legacy);
    auto sig = *MinisignSignature::parse(sig_text);

    std::string tampered = content;
    // Flips one bit ('k' becomes 'j'), so the length stays the same and only the signature can
    // tell.
    tampered[5] ^= 1;
    auto bad = minisign_verify(key, sig, bytes_of(tampered));
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("does not match"), std::string::npos) << bad.error();

    // The content is genuine here, so the error has to point at the key and not at a mismatch.
    auto wrong_key = minisign_verify(other_key, sig, bytes_of(content));
    ASSERT_FALSE(wrong_key);
    EXPECT_NE(wrong_key.error().find("another key"), std::string::npos) << wrong_key.error();

    std::string edited = sig_text;
    // Both texts are 12 characters long, so the layout is kept and the edited signature still
    // parses. The content's signature does not cover this comment; a second signature does, and
    // that one must fail.
    edited.replace(edited.find("test release"), 12, "evil release");
    auto edited_sig = MinisignSignature::parse(edited);
    ASSERT_TRUE(edited_sig);
    auto comment = minisign_verify(key, *edited_sig, bytes_of(content));
    ASSERT_FALSE(comment);
    EXPECT_NE(comment.error().find("trusted comment"), std::string::npos) << comment.error();
  }
}

TEST_F(Minisign, RefusesMalformedText) {
  EXPECT_FALSE(MinisignPublicKey::parse(""));
  EXPECT_FALSE(MinisignPublicKey::parse("untrusted comment: x\n"));
  // AAAA is valid base64 but decodes to only 3 bytes, too few for a key.
  EXPECT_FALSE(MinisignPublicKey::parse("untrusted comment: x\nAAAA\n"));
  const std::string sig_text = keys.sign(file);
  // The newline in the search matters: without it the match would fall inside "untrusted comment:"
  // on the first line. The cut leaves the first two lines.
  EXPECT_FALSE(MinisignSignature::parse(sig_text.substr(0, sig_text.find("\ntrusted comment:"))));
  EXPECT_FALSE(MinisignSignature::parse(sig_text + "fifth line\n"));
  EXPECT_FALSE(MinisignSignature::parse("not a signature"));
}

}  // namespace
}  // namespace quillory::app
