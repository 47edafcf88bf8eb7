// Sections, documents and family files sealed under data keys that stay on
// the device wrapped with the device key; and the decode, length and order
// errors of every command of that family, as one table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crypto/encrypted_blob.h"
#include "security/identity.h"
#include "sharing/recipient_wrap.h"
#include "sharing/section_crypto.h"
#include "sharing_test_support.h"

namespace quillory::test {
namespace {

// Copies the device key into a plain vector, so that tests can seal and open values beneath the
// commands. If the keystore fails, the failure is recorded and a 32-byte filler is returned, which
// lets the caller go on without reading a missing value.
std::vector<std::uint8_t> device_key_of(Installation& inst) {
  auto key = inst.core.keys.get_device_key();
  EXPECT_TRUE(key) << key.error();
  return key ? std::vector<std::uint8_t>(key->span().begin(), key->span().end()) : std::vector<std::uint8_t>(32);
}

TEST(SharingSectionTest, SealsAndOpensWithItsDevicePair) {
  Installation me;
  // The empty text is a case of its own: its sealed form is nothing but the 16-byte tag, and it
  // must still open to an empty plaintext and not to an error.
  for (const std::string& text : {std::string("{\"personal.fullName\":\"Aroha Ng\u0101ti\"}"), std::string()}) {
    SCOPED_TRACE(text);
    Json sealed = me.ok("encrypt_section_for_storage", {{"sectionData", text}});
    std::vector<std::string> keys;
    for (auto& [k, v] : sealed.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"encrypted_data", "nonce", "encrypted_dek", "dek_nonce"}));
    // The cipher adds no padding, so the sealed size gives away the exact size of the text: a
    // 10-byte text would become 26 bytes.
    EXPECT_EQ(unb64(sealed["encrypted_data"]).size(), text.size() + 16);
    EXPECT_EQ(sealed["nonce"].get<std::string>().size(), 16u);
    // The device wrap keeps its nonce in a separate field. 32 bytes of key and 16 of tag make 48
    // bytes, or 64 characters, where the wrap for a recipient has 80 because the nonce is inside.
    // The nonces are 12 bytes, or 16 characters.
    EXPECT_EQ(sealed["encrypted_dek"].get<std::string>().size(), 64u);
    EXPECT_EQ(sealed["dek_nonce"].get<std::string>().size(), 16u);

    Json opened = me.ok("decrypt_section_from_storage", {{"encryptedData", sealed["encrypted_data"]},
                                                         {"nonce", sealed["nonce"]},
                                                         {"encryptedDek", sealed["encrypted_dek"]},
                                                         {"dekNonce", sealed["dek_nonce"]}});
    EXPECT_EQ(opened.dump(), Json({{"plaintext", text}}).dump());
  }
}

TEST(SharingSectionTest, EachSealHasItsOwnKeyAndNonces) {
  Installation me;
  // The same text is sealed twice on the same device, so any field that matched would mean a key
  // or nonce had been used again.
  Json a = me.ok("encrypt_section_for_storage", {{"sectionData", "same"}});
  Json b = me.ok("encrypt_section_for_storage", {{"sectionData", "same"}});
  for (const char* field : {"encrypted_data", "nonce", "encrypted_dek", "dek_nonce"}) {
    EXPECT_NE(a[field], b[field]) << field;
  }
  // a's section does not open with b's key pair.
  auto crossed = me.call("decrypt_section_from_storage", {{"encryptedData", a["encrypted_data"]},
                                                          {"nonce", a["nonce"]},
                                                          {"encryptedDek", b["encrypted_dek"]},
                                                          {"dekNonce", b["dek_nonce"]}});
  // b's pair unwraps without trouble, as it belongs to this device. The failure comes one step
  // later, when a's data is opened with b's data key.
  EXPECT_TRUE(matches_error(rejection_of(crossed), "Decryption failed: "));
}

TEST(SharingSectionTest, UpdateKeepsTheKeyPairAsGiven) {
  Installation me;
  Json first = me.ok("encrypt_section_for_storage", {{"sectionData", "v1"}});
  // An update seals new text under the data key that already exists. Wraps of that key handed out
  // earlier therefore open the new version too, which would be lost if each update drew a new key.
  Json second = me.ok("encrypt_section_with_existing_dek", {{"sectionData", "version two"},
                                                            {"encryptedDek", first["encrypted_dek"]},
                                                            {"dekNonce", first["dek_nonce"]}});
  EXPECT_EQ(second["encrypted_dek"], first["encrypted_dek"]);
  EXPECT_EQ(second["dek_nonce"], first["dek_nonce"]);
  // With the key unchanged, a fresh nonce is essential: two texts sealed under one key and one
  // nonce would no longer be protected from each other.
  EXPECT_NE(second["nonce"], first["nonce"]);
  // Opening the new data with the pair from the first seal shows that the old key was really used,
  // and not merely copied into the answer.
  Json opened = me.ok("decrypt_section_from_storage", {{"encryptedData", second["encrypted_data"]},
                                                       {"nonce", second["nonce"]},
                                                       {"encryptedDek", first["encrypted_dek"]},
                                                       {"dekNonce", first["dek_nonce"]}});
  EXPECT_EQ(opened["plaintext"], "version two");
}

TEST(SharingSectionTest, AnotherInstallationCannotOpenThePair) {
  Installation mine;
  Json sealed = mine.ok("encrypt_section_for_storage", {{"sectionData", "private"}});
  Installation other;
  // The arguments are complete and well formed, but the other installation has a different device
  // key, so it fails at unwrapping the data key.
  auto reply = other.call("decrypt_section_from_storage", {{"encryptedData", sealed["encrypted_data"]},
                                                           {"nonce", sealed["nonce"]},
                                                           {"encryptedDek", sealed["encrypted_dek"]},
                                                           {"dekNonce", sealed["dek_nonce"]}});
  EXPECT_TRUE(matches_error(rejection_of(reply), "Decryption failed: "));
}

TEST(SharingDocumentTest, SealsForTheCloudUnderAFreshKey) {
  Installation me;
  // An empty file is accepted and still gets its own key and nonces.
  Json empty = me.ok("encrypt_document_for_cloud", {{"fileBytes", Json::array()}});
  std::vector<std::string> keys;
  for (auto& [k, v] : empty.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"encrypted_data", "nonce", "device_encrypted_dek", "device_dek_nonce"}));
  // Only the 16-byte tag remains. 16 bytes take six groups of three, the last one filled up with
  // \"=\", which gives 24 characters.
  EXPECT_EQ(empty["encrypted_data"].get<std::string>().size(), 24u);
  EXPECT_EQ(empty["nonce"].get<std::string>().size(), 16u);
  EXPECT_EQ(empty["device_encrypted_dek"].get<std::string>().size(), 64u);
  EXPECT_EQ(empty["device_dek_nonce"].get<std::string>().size(), 16u);

  // The dash takes several bytes in UTF-8. The content has to be valid text here, because the
  // command that opens it below refuses anything that is not UTF-8.
  const std::string text = "Will, page 1 \u2014 signed";
  // Becomes a JSON array with one number for each byte, the form in which the command takes a file
  // inside its JSON arguments.
  const Json bytes(std::vector<std::uint8_t>(text.begin(), text.end()));
  Json a = me.ok("encrypt_document_for_cloud", {{"fileBytes", bytes}});
  Json b = me.ok("encrypt_document_for_cloud", {{"fileBytes", bytes}});
  for (const char* field : {"encrypted_data", "nonce", "device_encrypted_dek", "device_dek_nonce"}) {
    EXPECT_NE(a[field], b[field]) << field;
  }
  // A document envelope is built like a section envelope under other field names, so the section
  // command can open it once the two device_ fields are passed as encryptedDek and dekNonce.
  Json opened = me.ok("decrypt_section_from_storage", {{"encryptedData", a["encrypted_data"]},
                                                       {"nonce", a["nonce"]},
                                                       {"encryptedDek", a["device_encrypted_dek"]},
                                                       {"dekNonce", a["device_dek_nonce"]}});
  EXPECT_EQ(opened["plaintext"], text);
}

// The form a window caller uses: the file as a byte run, the encrypted data
// answered as the bytes of its base64 text, the rest of the envelope beside.
struct BytesFormAnswer {
  // The JSON part of the answer, or the error. On success it lacks encrypted_data, which arrives
  // through the callback.
  commands::Reply value;
  // Base64 text, not raw bytes, written in place by the command.
  std::string encrypted_data;
};

// The JSON holds a reference by index, where 0 means the first buffer in the list passed beside
// it. The callback keeps a reference to the local result, which is sound because the call object
// is used and destroyed within this function.
BytesFormAnswer seal_through_bytes(testing::CoreFixture& core, const std::vector<std::uint8_t>& file) {
  BytesFormAnswer out;
  commands::Call call{R"({"fileBytes":{"$bytes":0}})", {util::SharedBytes::copy_of(file)}, {}};
  // The command states the full size of its output and gets back a view of that many bytes. The
  // string is sized first and not touched again until the command is done, since growing it could
  // move its buffer and leave the view dangling.
  call.answer_bytes = [&out](std::size_t size) -> std::expected<std::span<std::uint8_t>, std::string> {
    out.encrypted_data.assign(size, '\0');
    return std::span(reinterpret_cast<std::uint8_t*>(out.encrypted_data.data()), size);
  };
  out.value = core.call("encrypt_document_for_cloud", call);
  return out;
}

// What the cloud copy's reader does with an envelope: unwrap the data key with
// the device key, then open the data.
std::vector<std::uint8_t> open_cloud_copy(Installation& inst, const Json& envelope) {
  // Goes through the routines and not through a command, because decrypt_section_from_storage
  // answers text and would refuse file bytes that are not UTF-8. The key routine takes base64,
  // while the data routine takes decoded bytes.
  auto dek = sharing::decrypt_dek_with_device_key(text_of(envelope["device_encrypted_dek"]),
                                                  text_of(envelope["device_dek_nonce"]), device_key_of(inst));
  EXPECT_TRUE(dek) << dek.error();
  // The failure is already recorded at this point; the empty result just keeps the error from
  // being read as a key.
  if (!dek) return {};
  auto plain = sharing::decrypt_section_with_dek(unb64(text_of(envelope["encrypted_data"])), dek->span(),
                                                 unb64(text_of(envelope["nonce"])));
  EXPECT_TRUE(plain) << plain.error();
  return plain ? std::vector<std::uint8_t>(plain->span().begin(), plain->span().end()) : std::vector<std::uint8_t>{};
}

TEST(SharingDocumentTest, TheBytesFormGivesTheEnvelopeOfTheArrayForm) {
  Installation me;
  // Sizes around the pieces the data is encrypted in (48 KiB) and the
  // 3-byte groups of base64.
  for (const std::size_t size : {0, 1, 2, 3, 49151, 49152, 49153, 3 * 49152 + 2, 200000}) {
    SCOPED_TRACE(size);
    // 49152 is 3 * 16384, so a full piece encodes to 65536 characters with no fill and pieces can
    // be joined without a seam. One byte less or more leaves a group of two or one at the end. 3 *
    // 49152 + 2 gives three full pieces and a short rest, and 200000 gives four and a longer one.
    std::vector<std::uint8_t> file(size);
    // A pattern that can be computed again and that varies from byte to byte: for size 3 it yields
    // 3, 134 and 9, the last from 265 & 0xff.
    for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>((i * 131 + size) & 0xff);

    BytesFormAnswer through_bytes = seal_through_bytes(me.core, file);
    // The value is dereferenced right after this, so the test cannot go on without it.
    ASSERT_TRUE(through_bytes.value) << through_bytes.value.error();
    std::vector<std::string> keys;
    for (auto& [k, v] : through_bytes.value->items()) keys.push_back(k);
    // encrypted_data must be missing here. Sending it in the JSON as well would defeat the purpose
    // of the byte form.
    EXPECT_EQ(keys, (std::vector<std::string>{"nonce", "device_encrypted_dek", "device_dek_nonce"}));
    // Works on a copy and puts the encrypted data back in, so that both forms have the same four
    // fields and can go through the same reader.
    Json envelope = *through_bytes.value;
    envelope["encrypted_data"] = through_bytes.encrypted_data;

    Json array_form = me.ok("encrypt_document_for_cloud", {{"fileBytes", Json(file)}});
    // Each call draws its own key and nonces, so the two envelopes can agree in the length of
    // their fields but not in their content.
    for (const char* field : {"encrypted_data", "nonce", "device_encrypted_dek", "device_dek_nonce"}) {
      EXPECT_EQ(text_of(envelope[field]).size(), text_of(array_form[field]).size()) << field;
    }
    // Decoding and encoding again must give the identical text. A fill character left at the end
    // of a piece in the middle, or stray bits in the last group, would show up as a difference.
    EXPECT_EQ(util::base64_encode(unb64(through_bytes.encrypted_data)), through_bytes.encrypted_data)
        << "standard base64 with its fill";
    // Since the ciphertexts cannot be compared, equality of the two forms is shown by opening each
    // one and getting the file back.
    EXPECT_EQ(open_cloud_copy(me, envelope), file);
    EXPECT_EQ(open_cloud_copy(me, array_form), file);
  }
}

TEST(SharingFamilyTest, FilesRoundTripUnderTheWrappedFamilyKey) {
  Installation me;
  Json wrapped = me.ok("encrypt_family_dek_with_device_key", {{"dekRawB64", b64_of_size(32, 0x42)}});
  // Position 2 is just after the opening brace and quote, so this checks that the field comes
  // first in the answer.
  ASSERT_EQ(wrapped.dump().find("wrapped_dek_b64"), 2u);
  const std::string family_key = text_of(wrapped["wrapped_dek_b64"]);
  // The family wrap is one value with its nonce inside: 12 + 32 + 16 = 60 bytes, or 80 characters.
  // This is why the file commands take no nonce for the key.
  EXPECT_EQ(family_key.size(), 80u);

  std::vector<std::uint8_t> every_byte(256);
  // Runs from 255 down to 0, so each byte value occurs once. Such a file is not valid UTF-8, and
  // it passes because the family commands carry content as base64 in both directions.
  for (int i = 0; i < 256; ++i) every_byte[i] = static_cast<std::uint8_t>(255 - i);
  for (const auto& file : {every_byte, std::vector<std::uint8_t>{}}) {
    Json sealed = me.ok("encrypt_file_with_family_dek", {{"fileDataB64", b64(file)}, {"wrappedDekB64", family_key}});
    EXPECT_EQ(sealed.dump().find("encrypted_data_b64"), 2u);
    // As with sections, the sealed file is the content plus a 16-byte tag, so the empty file comes
    // to 16 bytes. Its nonce is returned in a field of its own.
    EXPECT_EQ(unb64(sealed["encrypted_data_b64"]).size(), file.size() + 16);
    EXPECT_EQ(unb64(sealed["nonce_b64"]).size(), 12u);
    Json opened = me.ok("decrypt_file_with_family_dek", {{"encryptedDataB64", sealed["encrypted_data_b64"]},
                                                         {"nonceB64", sealed["nonce_b64"]},
                                                         {"wrappedDekB64", family_key}});
    EXPECT_EQ(opened.dump(), Json({{"plaintext_b64", b64(file)}}).dump());
  }

  // The same family key wrapped again opens the same files: only the wrap differs.
  Json rewrapped = me.ok("encrypt_family_dek_with_device_key", {{"dekRawB64", b64_of_size(32, 0x42)}});
  // The raw key is the same as before, so the difference comes from the new nonce of the wrap.
  EXPECT_NE(rewrapped["wrapped_dek_b64"], family_key);
  Json sealed = me.ok("encrypt_file_with_family_dek", {{"fileDataB64", "aGk="}, {"wrappedDekB64", family_key}});
  // Sealed with the first wrap and opened with the second. A file depends on the family key itself
  // and not on the wrap used at the time, so a key can be wrapped again without touching its
  // files.
  Json opened = me.ok("decrypt_file_with_family_dek", {{"encryptedDataB64", sealed["encrypted_data_b64"]},
                                                       {"nonceB64", sealed["nonce_b64"]},
                                                       {"wrappedDekB64", rewrapped["wrapped_dek_b64"]}});
  EXPECT_EQ(opened["plaintext_b64"], "aGk=");

  Installation other;
  // The family wrap is tied to the device. Another installation needs the raw key and has to wrap
  // it for itself before it can use the files.
  auto foreign = other.call("encrypt_file_with_family_dek", {{"fileDataB64", "aGk="}, {"wrappedDekB64", family_key}});
  EXPECT_TRUE(matches_error(rejection_of(foreign), "Decryption failed: "));
}

TEST(SharingSectionTest, DeviceKeyFailureIsPassedOnAndChecksBeforeItStillRun) {
  testing::CoreFixture locked;
  // The fault is set before the first command and stays on, so no earlier call can have obtained a
  // device key that would hide it.
  locked.keystore.fail_always(keychain::MemoryKeystore::Fault::Locked);
  const std::string fault = keychain::MemoryKeystore::fault_message(keychain::MemoryKeystore::Fault::Locked);

  auto sealed = locked.call("encrypt_section_for_storage", R"({"sectionData":"x"})");
  // Searches for the fault within the message instead of comparing the whole, which leaves room
  // for text around it.
  EXPECT_NE(rejection_of(sealed).find(fault), std::string::npos) << rejection_of(sealed);
  auto doc = locked.call("encrypt_document_for_cloud", R"({"fileBytes":[1,2]})");
  EXPECT_NE(rejection_of(doc).find(fault), std::string::npos) << rejection_of(doc);
  auto doc_bytes = seal_through_bytes(locked, {1, 2}).value;
  // The byte form must fail with the same message as the array form, so a caller can switch
  // between them without handling new errors.
  EXPECT_EQ(rejection_of(doc_bytes), rejection_of(doc));

  // The key length is checked before the device key is read.
  auto short_key = locked.call("encrypt_family_dek_with_device_key", Json({{"dekRawB64", b64_of_size(31)}}).dump());
  // With the keystore locked, a length message can appear only if the length is looked at first.
  EXPECT_EQ(rejection_of(short_key), "Invalid DEK length, expected 32 bytes");
  // The counterpart: with 32 bytes the length check passes and the command runs into the locked
  // keystore.
  auto family = locked.call("encrypt_family_dek_with_device_key", Json({{"dekRawB64", b64_of_size(32)}}).dump());
  EXPECT_NE(rejection_of(family).find(fault), std::string::npos) << rejection_of(family);
}

// ---------------------------------------------------------------------------
// Every decode, length and order error, as a table over one installation.

struct ErrorCase {
  // Names the case in the trace, which is how a failing row is found.
  const char* label;
  const char* command;
  // The complete arguments of the call, normally built by args() from valid ones, so that each row
  // is independent of the others.
  Json args;
  std::string expected;  // ends in ": " when a description follows
};

// Gives each test an installation with one valid value of every kind the commands take, plus a few
// well-sealed values with bad content. args() starts from the valid set and swaps in what a case
// wants to spoil, so that the error can be traced to that change.
class SharingErrorTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This one section feeds both the section and the suggestion commands, whose sealed values
    // have the same form.
    Json sealed = me.ok("encrypt_section_for_storage", {{"sectionData", "secret section"}});
    data = text_of(sealed["encrypted_data"]);
    nonce = text_of(sealed["nonce"]);
    dek = text_of(sealed["encrypted_dek"]);
    dek_nonce = text_of(sealed["dek_nonce"]);
    // Wrapped for oneself, so a single installation can play both owner and recipient in the
    // table.
    shared = text_of(me.ok("encrypt_dek_for_sharing", {{"encryptedDek", dek},
                                                       {"dekNonce", dek_nonce},
                                                       {"recipientPublicKey", me.public_key}})["encrypted_dek"]);
    family = text_of(me.ok("encrypt_family_dek_with_device_key", {{"dekRawB64", b64_of_size(32)}})["wrapped_dek_b64"]);
    Json file = me.ok("encrypt_file_with_family_dek", {{"fileDataB64", "ZmlsZQ=="}, {"wrappedDekB64", family}});
    file_data = text_of(file["encrypted_data_b64"]);
    file_nonce = text_of(file["nonce_b64"]);

    // Values our commands never make, sealed by hand under this device's keys.
    const auto device_key = device_key_of(me);
    const std::vector<std::uint8_t> short_dek(31, 9);
    // The routine wraps whatever length it is given. The result authenticates properly under the
    // device key, so a command gets past decryption and reaches its check of the key length, which
    // a damaged value would not do.
    auto pair31 = sharing::encrypt_dek_with_device_key(short_dek, device_key);
    ASSERT_TRUE(pair31);
    dek31 = pair31->encrypted_dek;
    dek31_nonce = pair31->dek_nonce;
    // The same identity the commands use, so the 31-byte key wrapped here opens in
    // decrypt_shared_section just like a normal one.
    auto identity = me.core.signing_key.get();
    ASSERT_TRUE(identity);
    auto shared31 = sharing::encrypt_dek_for_recipient(short_dek, me.public_key, *identity);
    ASSERT_TRUE(shared31);
    shared_dek31 = *shared31;
    // The family form again, as one blob with its nonce inside. It has to be sealed under the
    // device key, or unwrapping would fail before the length is seen.
    auto family31 = crypto::seal_blob(device_key, short_dek);
    ASSERT_TRUE(family31);
    family_dek31 = b64(*family31);
    // Recovers the data key of the section sealed above. Text sealed under it can be used with the
    // existing device pair or shared wrap, so a case replaces the data and its nonce and leaves
    // the key fields alone.
    auto section_dek = sharing::decrypt_dek_with_device_key(dek, dek_nonce, device_key);
    ASSERT_TRUE(section_dek);
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. Decryption
    // therefore succeeds and the failure falls in the text check after it.
    auto not_text = sharing::encrypt_section_with_dek(std::vector<std::uint8_t>{'o', 'k', 0xC3, 0x28}, section_dek->span());
    ASSERT_TRUE(not_text);
    not_utf8_data = b64(not_text->ciphertext);
    not_utf8_nonce = b64(std::vector<std::uint8_t>(not_text->nonce.begin(), not_text->nonce.end()));
  }

  // The command's valid arguments with some replaced.
  Json args(const std::string& command, const Json& changes) {
    // Each branch lists what its command needs to succeed. A new command in the tables needs a
    // branch here.
    Json base;
    if (command == "encrypt_section_with_existing_dek") {
      base = {{"sectionData", "x"}, {"encryptedDek", dek}, {"dekNonce", dek_nonce}};
    } else if (command == "decrypt_section_from_storage") {
      base = {{"encryptedData", data}, {"nonce", nonce}, {"encryptedDek", dek}, {"dekNonce", dek_nonce}};
    } else if (command == "decrypt_suggestion") {
      base = {{"encryptedSuggestion", data}, {"nonce", nonce}, {"encryptedDek", dek}, {"dekNonce", dek_nonce}};
    } else if (command == "encrypt_dek_for_sharing") {
      base = {{"encryptedDek", dek}, {"dekNonce", dek_nonce}, {"recipientPublicKey", me.public_key}};
    } else if (command == "decrypt_shared_section") {
      base = {{"encryptedData", data}, {"nonce", nonce}, {"encryptedDek", shared}, {"ownerPublicKey", me.public_key}};
    } else if (command == "encrypt_suggestion") {
      base = {{"suggestionData", "x"}, {"encryptedDek", shared}, {"ownerPublicKey", me.public_key}};
    } else if (command == "encrypt_family_dek_with_device_key") {
      base = {{"dekRawB64", b64_of_size(32)}};
    } else if (command == "encrypt_file_with_family_dek") {
      base = {{"fileDataB64", "ZmlsZQ=="}, {"wrappedDekB64", family}};
    } else if (command == "decrypt_file_with_family_dek") {
      base = {{"encryptedDataB64", file_data}, {"nonceB64", file_nonce}, {"wrappedDekB64", family}};
    } else {
      // Records a failure for a name without a branch, so a typing error in a table is reported as
      // such and not mistaken for a rejection by the command.
      ADD_FAILURE() << "no base arguments for " << command;
    }
    // Replaces fields of the same name and adds those that are new. A misspelt field in a case
    // would thus leave the valid value in place, and the command would not give the expected
    // error.
    base.update(changes);
    return base;
  }

  Installation me;
  // Valid values, all in base64 and all bound to the keys of this installation.
  std::string data, nonce, dek, dek_nonce, shared, family, file_data, file_nonce;
  // Values that decrypt correctly but hold a key of 31 bytes or text that is not UTF-8.
  std::string dek31, dek31_nonce, shared_dek31, family_dek31, not_utf8_data, not_utf8_nonce;
};

// Base64 that a lax decoder would take: no "=" fill, white space, the URL
// alphabet, and non-zero bits after the last byte.
const std::vector<std::pair<const char*, std::string>> kNonStandardBase64 = {
    {"no_fill", "AAAAAAAAAAAAAAAAAAAAAA"},
    {"whitespace", "AAA AAAAAAAAAAAAAAAAAAAA"},
    {"newline", "AAAAAAAAAAAAAAA\nAAAAAAAA"},
    {"url_alphabet", "-_-_AAAAAAAAAAAAAAAAAAAA"},
    {"trailing_bits", "AAAAAAAAAAAAAAAAAAAAAB=="},
    {"not_base64", "not base64!"},
};

TEST_F(SharingErrorTableTest, EveryFieldIsDecodedStrictly) {
  // Each text field that carries base64, with the message its command gives.
  const std::vector<std::tuple<const char*, const char*, const char*>> fields = {
      {"encrypt_section_with_existing_dek", "encryptedDek", "Invalid base64 for encrypted DEK: "},
      {"encrypt_section_with_existing_dek", "dekNonce", "Invalid base64 for nonce: "},
      {"decrypt_section_from_storage", "encryptedDek", "Invalid base64 for encrypted DEK: "},
      {"decrypt_section_from_storage", "dekNonce", "Invalid base64 for nonce: "},
      {"decrypt_section_from_storage", "encryptedData", "Invalid base64 for encrypted data: "},
      {"decrypt_section_from_storage", "nonce", "Invalid base64 for nonce: "},
      {"decrypt_suggestion", "encryptedSuggestion", "Invalid base64 for encrypted data: "},
      {"encrypt_dek_for_sharing", "encryptedDek", "Invalid base64 for encrypted DEK: "},
      {"encrypt_dek_for_sharing", "recipientPublicKey", "Invalid recipient public key base64: "},
      {"decrypt_shared_section", "encryptedDek", "Invalid encrypted DEK base64: "},
      {"decrypt_shared_section", "ownerPublicKey", "Invalid sender public key base64: "},
      {"decrypt_shared_section", "encryptedData", "Invalid base64 for encrypted data: "},
      {"decrypt_shared_section", "nonce", "Invalid base64 for nonce: "},
      {"encrypt_suggestion", "encryptedDek", "Invalid encrypted DEK base64: "},
      {"encrypt_suggestion", "ownerPublicKey", "Invalid sender public key base64: "},
      {"encrypt_family_dek_with_device_key", "dekRawB64", "Invalid DEK base64: "},
      {"encrypt_file_with_family_dek", "fileDataB64", "Invalid file data base64: "},
      {"encrypt_file_with_family_dek", "wrappedDekB64", "Invalid wrapped DEK base64: "},
      {"decrypt_file_with_family_dek", "encryptedDataB64", "Invalid ciphertext base64: "},
      {"decrypt_file_with_family_dek", "nonceB64", "Invalid nonce base64: "},
      {"decrypt_file_with_family_dek", "wrappedDekB64", "Invalid wrapped DEK base64: "},
  };
  // Runs every field against every variant, 21 * 6 = 126 calls. The trace names the command, field
  // and variant, as the message alone would not tell them apart.
  for (const auto& [command, key, expected] : fields) {
    for (const auto& [variant, text] : kNonStandardBase64) {
      SCOPED_TRACE(std::string(command) + " " + key + " " + variant);
      // One field is spoiled and the rest stay valid, so the message must come from the decoding
      // of that field. The text differs between commands even for fields of the same name, such as
      // encryptedDek.
      auto reply = me.call(command, args(command, {{key, text}}));
      EXPECT_TRUE(matches_error(rejection_of(reply), expected));
    }
  }
}

TEST_F(SharingErrorTableTest, LengthsAndCheckOrder) {
  // Has the right length of 32 bytes, so it passes the length check and is refused at the step
  // that turns the key into a point.
  const std::string not_a_point = b64(std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // A well-formed nonce of the right length but not the one used for sealing, so the failure comes
  // from authentication and not from the length check.
  const std::string other_nonce = b64_of_size(12, 1);
  // Flips one bit in the middle of the decoded bytes and encodes them again. The text stays valid
  // base64 of the same length, so the damage is noticed by decryption alone: in a 48-byte wrapped
  // key, byte 24 changes. The input must not be empty, as there would be no byte to change.
  auto damaged = [](std::string text) {
    auto bytes = unb64(text);
    bytes[bytes.size() / 2] ^= 1;
    return b64(bytes);
  };
  // Rows with two bad fields fix the order of checks, because the first check to fail gives the
  // message. In key_before_data the data is not even base64, yet the damaged key is reported; the
  // file commands do the reverse and look at the file and nonce before the family key. Rows in
  // pairs mark a boundary: 11 bytes cannot hold the nonce of a wrapped key, while 12 hold it with
  // nothing behind it, so the value passes the length check and fails to decrypt.
  const std::vector<ErrorCase> cases = {
      // The device-wrapped pair.
      {"dek_nonce_11", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"dekNonce", b64_of_size(11)}}), "Invalid nonce length"},
      {"dek_nonce_13", "encrypt_section_with_existing_dek", args("encrypt_section_with_existing_dek", {{"dekNonce", b64_of_size(13)}}), "Invalid nonce length"},
      {"dek_nonce_empty", "encrypt_dek_for_sharing", args("encrypt_dek_for_sharing", {{"dekNonce", ""}}), "Invalid nonce length"},
      {"dek_damaged", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"encryptedDek", damaged(dek)}}), "Decryption failed: "},
      {"dek_nonce_swapped", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"dekNonce", other_nonce}}), "Decryption failed: "},
      {"dek_empty", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"encryptedDek", ""}}), "Decryption failed: "},
      {"dek_31", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"encryptedDek", dek31}, {"dekNonce", dek31_nonce}}), "Invalid DEK length after decryption"},
      {"dek_31_update", "encrypt_section_with_existing_dek", args("encrypt_section_with_existing_dek", {{"encryptedDek", dek31}, {"dekNonce", dek31_nonce}}), "Invalid DEK length after decryption"},
      // The section value, after the key has opened.
      {"nonce_11", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"nonce", b64_of_size(11)}}), "Invalid nonce length"},
      {"nonce_swapped", "decrypt_suggestion", args("decrypt_suggestion", {{"nonce", other_nonce}}), "Decryption failed: "},
      {"data_15_bytes", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"encryptedData", b64_of_size(15)}}), "Decryption failed: "},
      {"data_damaged", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"encryptedData", damaged(data)}}), "Decryption failed: "},
      {"not_utf8", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"encryptedData", not_utf8_data}, {"nonce", not_utf8_nonce}}), "Invalid UTF-8 in decrypted data: "},
      {"key_before_data", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"encryptedDek", damaged(dek)}, {"encryptedData", "!"}, {"nonce", "!"}}), "Decryption failed: "},
      {"data_before_nonce", "decrypt_section_from_storage", args("decrypt_section_from_storage", {{"encryptedData", "!"}, {"nonce", "!"}}), "Invalid base64 for encrypted data: "},
      // Wrapping for a recipient: the device pair opens first.
      {"recipient_31", "encrypt_dek_for_sharing", args("encrypt_dek_for_sharing", {{"recipientPublicKey", b64_of_size(31)}}), "Invalid recipient public key length"},
      {"recipient_33", "encrypt_dek_for_sharing", args("encrypt_dek_for_sharing", {{"recipientPublicKey", b64_of_size(33)}}), "Invalid recipient public key length"},
      {"recipient_not_a_point", "encrypt_dek_for_sharing", args("encrypt_dek_for_sharing", {{"recipientPublicKey", not_a_point}}), "Failed to decompress Ed25519 public key"},
      {"pair_before_recipient", "encrypt_dek_for_sharing", args("encrypt_dek_for_sharing", {{"dekNonce", b64_of_size(11)}, {"recipientPublicKey", "!"}}), "Invalid nonce length"},
      // Unwrapping from a sender.
      {"wrapped_11", "decrypt_shared_section", args("decrypt_shared_section", {{"encryptedDek", b64_of_size(11)}}), "Encrypted DEK too short"},
      {"wrapped_12", "decrypt_shared_section", args("decrypt_shared_section", {{"encryptedDek", b64_of_size(12)}}), "Decryption failed: "},
      {"wrapped_damaged", "decrypt_shared_section", args("decrypt_shared_section", {{"encryptedDek", damaged(shared)}}), "Decryption failed: "},
      {"wrapped_31", "decrypt_shared_section", args("decrypt_shared_section", {{"encryptedDek", shared_dek31}}), "Invalid DEK length after decryption"},
      {"sender_31", "decrypt_shared_section", args("decrypt_shared_section", {{"ownerPublicKey", b64_of_size(31)}}), "Invalid sender public key length"},
      {"sender_33", "encrypt_suggestion", args("encrypt_suggestion", {{"ownerPublicKey", b64_of_size(33)}}), "Invalid sender public key length"},
      {"sender_not_a_point", "encrypt_suggestion", args("encrypt_suggestion", {{"ownerPublicKey", not_a_point}}), "Failed to decompress Ed25519 public key"},
      {"wrapped_before_sender", "decrypt_shared_section", args("decrypt_shared_section", {{"encryptedDek", b64_of_size(11)}, {"ownerPublicKey", "!"}}), "Encrypted DEK too short"},
      {"shared_nonce_11", "decrypt_shared_section", args("decrypt_shared_section", {{"nonce", b64_of_size(11)}}), "Invalid nonce length"},
      {"shared_not_utf8", "decrypt_shared_section", args("decrypt_shared_section", {{"encryptedData", not_utf8_data}, {"nonce", not_utf8_nonce}}), "Invalid UTF-8 in decrypted data: "},
      // Family keys and files.
      {"family_dek_31", "encrypt_family_dek_with_device_key", args("encrypt_family_dek_with_device_key", {{"dekRawB64", b64_of_size(31)}}), "Invalid DEK length, expected 32 bytes"},
      {"family_dek_33", "encrypt_family_dek_with_device_key", args("encrypt_family_dek_with_device_key", {{"dekRawB64", b64_of_size(33)}}), "Invalid DEK length, expected 32 bytes"},
      {"family_dek_empty", "encrypt_family_dek_with_device_key", args("encrypt_family_dek_with_device_key", {{"dekRawB64", ""}}), "Invalid DEK length, expected 32 bytes"},
      {"family_wrapped_11", "encrypt_file_with_family_dek", args("encrypt_file_with_family_dek", {{"wrappedDekB64", b64_of_size(11)}}), "Wrapped DEK too short"},
      {"family_wrapped_12", "encrypt_file_with_family_dek", args("encrypt_file_with_family_dek", {{"wrappedDekB64", b64_of_size(12)}}), "Decryption failed: "},
      {"family_wrapped_31", "decrypt_file_with_family_dek", args("decrypt_file_with_family_dek", {{"wrappedDekB64", family_dek31}}), "Invalid DEK length after decryption"},
      {"family_wrapped_damaged", "decrypt_file_with_family_dek", args("decrypt_file_with_family_dek", {{"wrappedDekB64", damaged(family)}}), "Decryption failed: "},
      {"file_before_family_key", "encrypt_file_with_family_dek", args("encrypt_file_with_family_dek", {{"fileDataB64", "!"}, {"wrappedDekB64", "!"}}), "Invalid file data base64: "},
      {"file_nonce_11_before_key", "decrypt_file_with_family_dek", args("decrypt_file_with_family_dek", {{"nonceB64", b64_of_size(11)}, {"wrappedDekB64", "!"}}), "Invalid nonce length"},
      {"file_nonce_13", "decrypt_file_with_family_dek", args("decrypt_file_with_family_dek", {{"nonceB64", b64_of_size(13)}}), "Invalid nonce length"},
      {"file_nonce_swapped", "decrypt_file_with_family_dek", args("decrypt_file_with_family_dek", {{"nonceB64", other_nonce}}), "Decryption failed: "},
      {"file_damaged", "decrypt_file_with_family_dek", args("decrypt_file_with_family_dek", {{"encryptedDataB64", damaged(file_data)}}), "Decryption failed: "},
  };
  // One installation serves all rows. Each row brings its full arguments, so rows can be added or
  // moved without affecting the others, and a failed one does not stop the rest.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(matches_error(rejection_of(me.call(c.command, c.args)), c.expected));
  }
}

}  // namespace
}  // namespace quillory::test
