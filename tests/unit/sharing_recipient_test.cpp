// Section keys wrapped between users under a key agreed from their identity
// keys: sharing both ways, third parties, suggestions, the identity-key
// requirement, and the peer keys that must be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/ed25519.h"
#include "security/identity.h"
#include "sharing/recipient_wrap.h"
#include "sharing/section_crypto.h"
#include "sharing_test_support.h"
#include "util/hex.h"

namespace quillory::test {
namespace {

// `owner` seals a section and wraps its key for `recipient`.
struct Shared {
  // Base64 text as the commands answered it. The wrapped key has no nonce field beside it, because
  // its nonce travels inside the same value.
  std::string data, nonce, wrapped_dek;
};

// Two commands run on the owner's side: the first seals the text under a new data key wrapped for
// the device, the second opens that device pair and wraps the same data key again for the
// recipient. The owner therefore needs both its device key and its signing key. The size checks
// are EXPECTs, since ASSERT cannot be used in a function that returns a value.
Shared share(Installation& owner, const std::string& recipient_public_key, const std::string& text) {
  Json sealed = owner.ok("encrypt_section_for_storage", {{"sectionData", text}});
  Json wrapped = owner.ok("encrypt_dek_for_sharing", {{"encryptedDek", sealed["encrypted_dek"]},
                                                      {"dekNonce", sealed["dek_nonce"]},
                                                      {"recipientPublicKey", recipient_public_key}});
  EXPECT_EQ(wrapped.size(), 1u);
  // 12 bytes of nonce, 32 of key and 16 of tag make 60 bytes, and 60 / 3 * 4 gives 80 base64
  // characters with no fill.
  EXPECT_EQ(text_of(wrapped["encrypted_dek"]).size(), 80u);
  EXPECT_EQ(unb64(text_of(wrapped["encrypted_dek"])).size(), 60u);
  return {text_of(sealed["encrypted_data"]), text_of(sealed["nonce"]), text_of(wrapped["encrypted_dek"])};
}

// Hands back the raw reply instead of insisting on success, so that one helper serves both the
// tests that expect plaintext and those that expect a rejection.
[[nodiscard]] Reply open_shared(Installation& reader, const Shared& s, const std::string& owner_public_key) {
  return reader.call("decrypt_shared_section", {{"encryptedData", s.data},
                                                {"nonce", s.nonce},
                                                {"encryptedDek", s.wrapped_dek},
                                                {"ownerPublicKey", owner_public_key}});
}

TEST(SharingRecipientTest, TwoIdentitiesShareBothWaysAndAThirdCannotRead) {
  Installation alice;
  Installation bob;
  Installation carol;
  // If two installations shared an identity, the refusals further down would prove nothing, so the
  // test stops here.
  ASSERT_NE(alice.public_key, bob.public_key);

  const Shared to_bob = share(alice, bob.public_key, "{\"assets.home\":\"12 K\u014dwhai St\"}");
  // Comparing the whole dump also proves that plaintext is the single field of the answer, and
  // that the two-byte letter survives the trip.
  EXPECT_EQ(answer_of(open_shared(bob, to_bob, alice.public_key)).dump(),
            Json({{"plaintext", "{\"assets.home\":\"12 K\u014dwhai St\"}"}}).dump());

  const Shared to_alice = share(bob, alice.public_key, "bob's healthcare");
  EXPECT_EQ(answer_of(open_shared(alice, to_alice, bob.public_key))["plaintext"], "bob's healthcare");

  // A third identity, or the right reader naming the wrong owner, gets nothing.
  EXPECT_TRUE(matches_error(rejection_of(open_shared(carol, to_bob, alice.public_key)), "Decryption failed: "));
  // Bob's seed with Carol's public key agrees on a different wrapping key, so the wrapped data key
  // fails to authenticate and the section data is not reached.
  EXPECT_TRUE(matches_error(rejection_of(open_shared(bob, to_bob, carol.public_key)), "Decryption failed: "));
}

TEST(SharingRecipientTest, AgreementIsSymmetricSoTheOwnerCanReopenWhatItShared) {
  // The wrapping key depends only on the pair {A, B}: A opens what A wrapped
  // for B by naming B's key. (Documented property, not a leak: only A and B
  // hold a seed of the pair.)
  Installation alice;
  Installation bob;
  // Alice seals here and also reads below. Her seed with Bob's public key gives the same secret as
  // Bob's seed with hers, so the field called ownerPublicKey really means the other half of the
  // pair.
  const Shared to_bob = share(alice, bob.public_key, "text");
  auto reply = alice.call("decrypt_shared_section", {{"encryptedData", to_bob.data},
                                                     {"nonce", to_bob.nonce},
                                                     {"encryptedDek", to_bob.wrapped_dek},
                                                     {"ownerPublicKey", bob.public_key}});
  EXPECT_EQ(answer_of(reply)["plaintext"], "text");
}

TEST(SharingRecipientTest, KeyWrappedForOneselfOpensWithOnesOwnIdentity) {
  Installation me;
  // Both halves of the agreement come from one identity. Other tests rely on this case to get
  // valid shared values from a single installation.
  const Shared to_self = share(me, me.public_key, "note to self");
  EXPECT_EQ(answer_of(open_shared(me, to_self, me.public_key))["plaintext"], "note to self");
}

TEST(SharingRecipientTest, SuggestionSealedUnderTheSharedKeyOpensForTheOwner) {
  Installation owner;
  Installation helper;
  // The steps of share() are written out because the owner's device pair is needed again at the
  // end, and share() does not return it.
  Json sealed = owner.ok("encrypt_section_for_storage", {{"sectionData", "original"}});
  Json wrapped = owner.ok("encrypt_dek_for_sharing", {{"encryptedDek", sealed["encrypted_dek"]},
                                                      {"dekNonce", sealed["dek_nonce"]},
                                                      {"recipientPublicKey", helper.public_key}});

  // The helper has no device pair for this section. It unwraps the data key with its own identity
  // and the owner's public key, then seals the suggestion under that same data key.
  Json suggestion = helper.ok("encrypt_suggestion", {{"suggestionData", "please add the bach"},
                                                     {"encryptedDek", wrapped["encrypted_dek"]},
                                                     {"ownerPublicKey", owner.public_key}});
  std::vector<std::string> keys;
  for (auto& [k, v] : suggestion.items()) keys.push_back(k);
  // The order counts as well as the names. It is not alphabetical, so the answer has to keep its
  // fields in the order they were inserted.
  EXPECT_EQ(keys, (std::vector<std::string>{"encrypted_data", "nonce", "encrypted_dek", "dek_nonce"}));
  // The wrapped key is handed back as it came in, not wrapped anew for the helper.
  EXPECT_EQ(suggestion["encrypted_dek"], wrapped["encrypted_dek"]);
  EXPECT_EQ(suggestion["dek_nonce"], "");

  // The owner opens the suggestion through the device pair from the first seal, not through the
  // shared wrap. This works because both wraps hold the same data key.
  Json opened = owner.ok("decrypt_suggestion", {{"encryptedSuggestion", suggestion["encrypted_data"]},
                                                {"nonce", suggestion["nonce"]},
                                                {"encryptedDek", sealed["encrypted_dek"]},
                                                {"dekNonce", sealed["dek_nonce"]}});
  EXPECT_EQ(opened["plaintext"], "please add the bach");
}

TEST(SharingRecipientTest, IdentityCommandsNeedTheSigningKeyLoaded) {
  Installation peer;
  // A bare core with no signing key loaded, unlike an Installation. The peer exists to supply
  // well-formed input, so that a rejection can be put down to the missing key and not to bad
  // arguments.
  testing::CoreFixture fresh;
  auto call = [&](std::string_view name, const Json& args) { return fresh.call(name, args.dump()); };

  Json sealed = answer_of(call("encrypt_section_for_storage", {{"sectionData", "s"}}));
  const Json pair = {{"encryptedDek", sealed["encrypted_dek"]}, {"dekNonce", sealed["dek_nonce"]}};
  Json update_args = pair;
  update_args["sectionData"] = "t";
  // From here to the suggestion, the commands need the device key alone and must succeed without
  // an identity.
  EXPECT_TRUE(call("encrypt_section_with_existing_dek", update_args));
  Json open_args = pair;
  open_args.update({{"encryptedData", sealed["encrypted_data"]}, {"nonce", sealed["nonce"]}});
  EXPECT_TRUE(call("decrypt_section_from_storage", open_args));
  Json suggestion_args = pair;
  // A stored section can stand in for a suggestion, since both are data sealed under the data key
  // of the device pair.
  suggestion_args.update({{"encryptedSuggestion", sealed["encrypted_data"]}, {"nonce", sealed["nonce"]}});
  EXPECT_TRUE(call("decrypt_suggestion", suggestion_args));

  const Shared from_peer = share(peer, peer.public_key, "x");
  Json share_args = pair;
  share_args["recipientPublicKey"] = peer.public_key;
  // The message is compared in full, so a failure for some other reason does not pass.
  EXPECT_EQ(rejection_of(call("encrypt_dek_for_sharing", share_args)), security::kSigningKeyNotLoaded);
  EXPECT_EQ(rejection_of(call("decrypt_shared_section", {{"encryptedData", from_peer.data},
                                                         {"nonce", from_peer.nonce},
                                                         {"encryptedDek", from_peer.wrapped_dek},
                                                         {"ownerPublicKey", peer.public_key}})),
            security::kSigningKeyNotLoaded);
  EXPECT_EQ(rejection_of(call("encrypt_suggestion", {{"suggestionData", "s"},
                                                     {"encryptedDek", from_peer.wrapped_dek},
                                                     {"ownerPublicKey", peer.public_key}})),
            security::kSigningKeyNotLoaded);
}

// Peer keys that decode to 32 bytes but must not be agreed with. Small-order
// points would make the X25519 result a constant (so the "wrapping" key would
// be public); a key with a small-order component is no honest identity key.
struct RefusedKey {
  // Shown in the trace when a case fails, as the entries all expect the same message.
  const char* label;
  const char* hex;
};

const RefusedKey kRefusedKeys[] = {
    {"not_a_point_y2", "0200000000000000000000000000000000000000000000000000000000000000"},
    {"identity_order_1", "0100000000000000000000000000000000000000000000000000000000000000"},
    {"order_2", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
    {"order_4", "0000000000000000000000000000000000000000000000000000000000000000"},
    {"order_4_negative", "0000000000000000000000000000000000000000000000000000000000000080"},
    {"order_8", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"},
    {"order_8_other", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"},
    {"identity_non_canonical", "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
    // The public key of the all-zero seed plus a point of order 4.
    {"mixed_order", "6eaa14d6700bc347364033611ac4ca220b016e6c412e53edb9b52c62c55267d3"},
};

TEST(SharingRecipientTest, RefusesPeerKeysOfSmallOrderOrNoPointAtAll) {
  const auto identity = crypto::Ed25519SigningKey::generate();
  const std::vector<std::uint8_t> dek(32, 5);
  // A valid wrap made for oneself. Unwrapping checks the length of the wrapped key before it looks
  // at the peer key, so a short or made-up value would hide the error this test is after.
  auto honest = sharing::encrypt_dek_for_recipient(dek, b64(std::vector<std::uint8_t>(
                                                            identity.public_key().begin(), identity.public_key().end())),
                                                   identity);
  ASSERT_TRUE(honest) << honest.error();
  for (const RefusedKey& k : kRefusedKeys) {
    SCOPED_TRACE(k.label);
    auto bytes = util::hex_decode(k.hex);
    ASSERT_TRUE(bytes);
    const std::string key = b64(*bytes);
    auto wrapped = sharing::encrypt_dek_for_recipient(dek, key, identity);
    // error() may be read only when there is no value, so an accepted key is turned into a marker
    // text that makes the comparison fail readably.
    EXPECT_EQ(wrapped ? std::string("<wrapped>") : wrapped.error(), sharing::kFailedToDecompress);
    auto opened = sharing::decrypt_dek_from_sender(*honest, key, identity);
    EXPECT_EQ(opened ? std::string("<opened>") : opened.error(), sharing::kFailedToDecompress);
  }
}

TEST(SharingRecipientTest, RoutinesRoundTripTheExactKey) {
  // These calls go straight to the routines beneath the commands, so neither a device key nor a
  // stored identity takes part.
  const auto a = crypto::Ed25519SigningKey::generate();
  const auto b = crypto::Ed25519SigningKey::generate();
  auto pk = [](const crypto::Ed25519SigningKey& k) {
    return b64(std::vector<std::uint8_t>(k.public_key().begin(), k.public_key().end()));
  };
  const util::SecretBytes dek = sharing::new_dek();
  auto wrapped = sharing::encrypt_dek_for_recipient(dek.span(), pk(b), a);
  ASSERT_TRUE(wrapped) << wrapped.error();
  // The key agreed for a pair is the same at every wrap, so it is the nonce that must keep two
  // wraps apart.
  auto again = sharing::encrypt_dek_for_recipient(dek.span(), pk(b), a);
  ASSERT_TRUE(again);
  EXPECT_NE(*wrapped, *again) << "every wrap draws a fresh nonce";
  // The roles swap here: b opens with its own seed and names a, the sender.
  auto opened = sharing::decrypt_dek_from_sender(*wrapped, pk(a), b);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(*opened == dek);
}

}  // namespace
}  // namespace quillory::test
