/*
 * Seals and opens sections, files and documents under data keys, and answers each result as a JSON
 * record. A data key is either made fresh here or arrives wrapped, except in the one command that
 * takes a raw family key in order to wrap it. A wrapped key is opened first, with the device key
 * or with the identity key, and then used on the content. Ciphertext, nonce and wrapped key belong
 * together: the caller must keep them all to open the content later, because nothing is remembered
 * here between calls. The two profile commands hand the whole document to cloud_sync and report
 * its failures inside the record.
 */
#include "commands/sharing_commands.h"

#include <span>
#include <utility>

#include "cloud_sync/envelope.h"
#include "crypto/random.h"
#include "paths/app_paths.h"
#include "security/identity.h"
#include "security/keys.h"
#include "sharing/family_key.h"
#include "sharing/recipient_wrap.h"
#include "sharing/section_crypto.h"
#include "storage/profile.h"
#include "util/base64.h"
#include "util/result.h"

namespace quillory::commands {
namespace {

// Only the section's ciphertext and nonce are raw bytes and get encoded here; the wrapped key and
// its nonce are already text and pass through untouched. dek_nonce may be empty, as it is for a
// suggestion.
Json encrypt_section_result(const sharing::SealedValue& section, std::string encrypted_dek,
                            std::string dek_nonce) {
  Json out = Json::object();
  out["encrypted_data"] = util::base64_encode(section.ciphertext);
  out["nonce"] = util::base64_encode(section.nonce);
  out["encrypted_dek"] = std::move(encrypted_dek);
  out["dek_nonce"] = std::move(dek_nonce);
  return out;
}

Json decrypt_section_result(std::string plaintext) {
  Json out = Json::object();
  out["plaintext"] = std::move(plaintext);
  return out;
}

// A missing device_id is written as null instead of being left out, so the record has the same six
// fields either way.
Json cloud_sync_data_json(const cloud_sync::CloudSyncData& data) {
  Json out = Json::object();
  out["data_type"] = data.data_type;
  out["encrypted_data"] = data.encrypted_data;
  out["nonce"] = data.nonce;
  out["encrypted_dek"] = data.encrypted_dek;
  out["version"] = data.version;
  out["device_id"] = data.device_id ? Json(*data.device_id) : Json(nullptr);
  return out;
}

// The device-wrapped data key of a section, opened with this device's key.
[[nodiscard]] std::expected<util::SecretBytes, std::string> unwrap_device_dek(CommandContext& ctx,
                                                                              std::string_view encrypted_dek,
                                                                              std::string_view dek_nonce) {
  // The key stays in a local because span() only views it, and the view must remain valid for the
  // whole unwrap call.
  auto device_key = TRY(ctx.keys.get_device_key());
  return sharing::decrypt_dek_with_device_key(encrypted_dek, dek_nonce, device_key.span());
}

// A family key kept wrapped with this device's key, opened. Its text is
// checked before the device key is read.
[[nodiscard]] std::expected<util::SecretBytes, std::string> unwrap_family_dek(CommandContext& ctx,
                                                                              std::string_view wrapped_dek_b64) {
  const auto wrapped = TRY(sharing::decode_wrapped_family_dek(wrapped_dek_b64));
  auto device_key = TRY(ctx.keys.get_device_key());
  return sharing::unwrap_family_dek(wrapped, device_key.span());
}

// decrypt_section_from_storage and decrypt_suggestion: the device-wrapped
// key first, then the section value.
[[nodiscard]] Reply open_with_device_dek(CommandContext& ctx, std::string_view encrypted_data, std::string_view nonce,
                                         std::string_view encrypted_dek, std::string_view dek_nonce) {
  auto dek = TRY(unwrap_device_dek(ctx, encrypted_dek, dek_nonce));
  auto text = TRY(sharing::open_section_text(encrypted_data, nonce, dek.span()));
  return decrypt_section_result(std::move(text));
}

}  // namespace

// Makes a new data key on each call, so sealing the same text twice gives two unrelated records.
// The key leaves only in wrapped form: if reading the device key or wrapping fails, the sealed
// section is discarded with it and the caller gets just the error.
Reply encrypt_section_for_storage(CommandContext& ctx, std::string section_data) {
  const util::SecretBytes dek = sharing::new_dek();
  auto section = TRY(sharing::encrypt_section_with_dek(sharing::bytes_of(section_data), dek.span()));
  auto device_key = TRY(ctx.keys.get_device_key());
  auto wrapped = TRY(sharing::encrypt_dek_with_device_key(dek.span(), device_key.span()));
  return encrypt_section_result(section, std::move(wrapped.encrypted_dek), std::move(wrapped.dek_nonce));
}

// Seals new text under the key the section already has. Keeping the key means that copies of it
// wrapped earlier for other users also open the new version; a fresh key would force each of them
// to be wrapped again. The nonce does change: the sealing call takes none and hands back its own.
Reply encrypt_section_with_existing_dek(CommandContext& ctx, std::string section_data, std::string encrypted_dek,
                                        std::string dek_nonce) {
  auto dek = TRY(unwrap_device_dek(ctx, encrypted_dek, dek_nonce));
  auto section = TRY(sharing::encrypt_section_with_dek(sharing::bytes_of(section_data), dek.span()));
  // unwrap_device_dek saw these two strings as views, so they can be moved into the answer only
  // now that it has returned.
  return encrypt_section_result(section, std::move(encrypted_dek), std::move(dek_nonce));
}

Reply decrypt_section_from_storage(CommandContext& ctx, std::string encrypted_data, std::string nonce,
                                   std::string encrypted_dek, std::string dek_nonce) {
  return open_with_device_dek(ctx, encrypted_data, nonce, encrypted_dek, dek_nonce);
}

// A suggestion is sealed under the data key of the section it belongs to, so the device-wrapped
// copy of that key opens it just like the section itself.
Reply decrypt_suggestion(CommandContext& ctx, std::string encrypted_suggestion, std::string nonce,
                         std::string encrypted_dek, std::string dek_nonce) {
  return open_with_device_dek(ctx, encrypted_suggestion, nonce, encrypted_dek, dek_nonce);
}

// Rewraps a section's key without touching the section: the key is opened with the device key and
// wrapped again from this identity to the recipient. The one text in the answer is all that
// decrypt_dek_from_sender needs besides the two parties' keys, hence no nonce field.
Reply encrypt_dek_for_sharing(CommandContext& ctx, std::string encrypted_dek, std::string dek_nonce,
                              std::string recipient_public_key) {
  auto dek = TRY(unwrap_device_dek(ctx, encrypted_dek, dek_nonce));
  auto identity = TRY(ctx.signing_key.get());
  auto wrapped = TRY(sharing::encrypt_dek_for_recipient(dek.span(), recipient_public_key, identity));
  Json out = Json::object();
  out["encrypted_dek"] = std::move(wrapped);
  return out;
}

// Counterpart of encrypt_dek_for_sharing on the recipient's side. The device key plays no part;
// the data key is opened with this user's identity key and the owner's public key.
Reply decrypt_shared_section(CommandContext& ctx, std::string encrypted_data, std::string nonce,
                             std::string encrypted_dek, std::string owner_public_key) {
  auto identity = TRY(ctx.signing_key.get());
  auto dek = TRY(sharing::decrypt_dek_from_sender(encrypted_dek, owner_public_key, identity));
  auto text = TRY(sharing::open_section_text(encrypted_data, nonce, dek.span()));
  return decrypt_section_result(std::move(text));
}

Reply encrypt_suggestion(CommandContext& ctx, std::string suggestion_data, std::string encrypted_dek,
                         std::string owner_public_key) {
  auto identity = TRY(ctx.signing_key.get());
  auto dek = TRY(sharing::decrypt_dek_from_sender(encrypted_dek, owner_public_key, identity));
  auto suggestion = TRY(sharing::encrypt_section_with_dek(sharing::bytes_of(suggestion_data), dek.span()));
  // The wrapped key goes back as it came in. This kind of wrapping has no separate nonce, so
  // dek_nonce is empty and present only to keep the record's four fields. To read the suggestion,
  // decrypt_suggestion needs the device-wrapped copy of the key, not this one.
  return encrypt_section_result(suggestion, std::move(encrypted_dek), "");
}

Reply encrypt_family_dek_with_device_key(CommandContext& ctx, std::string dek_raw_b64) {
  auto decoded = util::base64_decode(dek_raw_b64);
  // The base64 text is as secret as the key, so it is wiped before the decode result is looked at,
  // which covers the failure return too.
  util::wipe(dek_raw_b64);
  if (!decoded) return std::unexpected("Invalid DEK base64: " + decoded.error());
  // SecretBytes has to hold its own copy, since the decoded buffer is wiped right after.
  const util::SecretBytes dek(*decoded);
  util::wipe(*decoded);
  // Valid base64 can still hold a key of the wrong size: 24 characters may decode to 16 bytes,
  // which is refused here, after both wipes.
  if (dek.size() != sharing::kDekSize) return std::unexpected("Invalid DEK length, expected 32 bytes");
  auto device_key = TRY(ctx.keys.get_device_key());
  Json out = Json::object();
  out["wrapped_dek_b64"] = TRY(sharing::wrap_family_dek(dek.span(), device_key.span()));
  return out;
}

Reply encrypt_file_with_family_dek(CommandContext& ctx, std::string file_data_b64, std::string wrapped_dek_b64) {
  auto file = util::base64_decode(file_data_b64);
  if (!file) return std::unexpected("Invalid file data base64: " + file.error());
  auto dek = TRY(unwrap_family_dek(ctx, wrapped_dek_b64));
  // Held as a result, without TRY, because an early return would skip the wipe of the plaintext
  // file.
  auto sealed = sharing::encrypt_section_with_dek(*file, dek.span());
  util::wipe(*file);
  if (!sealed) return std::unexpected(sealed.error());  // after the wipe (source-rules: allow)
  Json out = Json::object();
  out["encrypted_data_b64"] = util::base64_encode(sealed->ciphertext);
  out["nonce_b64"] = util::base64_encode(sealed->nonce);
  return out;
}

Reply decrypt_file_with_family_dek(CommandContext& ctx, std::string encrypted_data_b64, std::string nonce_b64,
                                   std::string wrapped_dek_b64) {
  auto ciphertext = util::base64_decode(encrypted_data_b64);
  if (!ciphertext) return std::unexpected("Invalid ciphertext base64: " + ciphertext.error());
  auto nonce = util::base64_decode(nonce_b64);
  if (!nonce) return std::unexpected("Invalid nonce base64: " + nonce.error());
  // The nonce goes to the cipher as raw bytes, so its length is checked here, before any key is
  // read.
  if (nonce->size() != sharing::kNonceSize) return std::unexpected(sharing::kInvalidNonceLength);
  auto dek = TRY(unwrap_family_dek(ctx, wrapped_dek_b64));
  auto plaintext = TRY(sharing::decrypt_section_with_dek(*ciphertext, dek.span(), *nonce));
  Json out = Json::object();
  // File content need not be valid text, so it is answered as base64 and not as a plain string
  // like a section.
  out["plaintext_b64"] = util::base64_encode(plaintext.span());
  return out;
}

Reply encrypt_document_for_cloud_bytes(CommandContext& ctx, const util::ByteBuffer& buffer, util::SharedBytes file_bytes) {
  const util::SecretBytes dek = sharing::new_dek();
  const auto nonce = crypto::random_nonce();
  // The encrypted text is written straight into the caller's buffer, so its size must be known
  // before sealing. It is the length of the base64 text, which is longer than the document itself.
  auto out = TRY(buffer(sharing::sealed_text_size(file_bytes.size())));
  auto sealed = sharing::encrypt_as_base64_into(file_bytes.span(), dek.span(), nonce,
                                                std::span(reinterpret_cast<char*>(out.data()), out.size()));
  file_bytes = {};  // the plaintext buffer is wiped when its last user lets go
  if (!sealed) return std::unexpected(sealed.error());  // after the wipe (source-rules: allow)

  // From here on the buffer already holds encrypted text. If a later step fails, that content is
  // useless, because its data key was never handed out; the buffer counts only when the reply
  // succeeds.
  auto device_key = TRY(ctx.keys.get_device_key());
  auto wrapped = TRY(sharing::encrypt_dek_with_device_key(dek.span(), device_key.span()));
  Json rest = Json::object();
  rest["nonce"] = util::base64_encode(nonce);
  rest["device_encrypted_dek"] = std::move(wrapped.encrypted_dek);
  rest["device_dek_nonce"] = std::move(wrapped.dek_nonce);
  return rest;
}

// Runs the bytes form with a string as its buffer, then joins the text and the other three fields
// into one record.
Reply encrypt_document_for_cloud(CommandContext& ctx, util::SharedBytes file_bytes) {
  std::string encrypted_data;
  const util::ByteBuffer into_text = [&](std::size_t size) -> std::expected<std::span<std::uint8_t>, std::string> {
    // The returned span points into this string, so nothing may resize it again until the sealing
    // is done.
    encrypted_data.resize(size);
    return std::span(reinterpret_cast<std::uint8_t*>(encrypted_data.data()), size);
  };
  Json rest = TRY(encrypt_document_for_cloud_bytes(ctx, into_text, std::move(file_bytes)));
  Json out = Json::object();
  out["encrypted_data"] = std::move(encrypted_data);
  // Added after encrypted_data to follow the field order of the record.
  for (auto& [key, value] : rest.items()) out[key] = std::move(value);
  return out;
}

Reply prepare_profile_sync(CommandContext& ctx) {
  const paths::AppPaths paths = TRY(ctx.app_paths.resolve());
  std::optional<std::string> profile = TRY(storage::load_profile_json(paths, ctx.keys));
  if (!profile) return std::unexpected(kNoProfileDataFound);

  // From here on a failure is an answer, not a rejection: the page shows it.
  auto envelope = cloud_sync::prepare_profile_for_sync(*profile, ctx.keys);
  // Wiped before the envelope is examined, so success and failure both pass through here.
  util::wipe(*profile);
  Json out = Json::object();
  // Exactly one of sync_data and error is null, matching this flag.
  out["success"] = envelope.has_value();
  out["sync_data"] = envelope ? cloud_sync_data_json(*envelope) : Json(nullptr);
  out["error"] = envelope ? Json(nullptr) : Json(envelope.error());
  return out;
}

// Every failure of the decryption ends up in the record's error field, so a caller must look at
// success and not only at whether the command was rejected. The envelope's device_id is left empty
// because the caller passes none.
Reply decrypt_cloud_sync_data(CommandContext& ctx, std::string data_type, std::string encrypted_data,
                              std::string nonce, std::string encrypted_dek, std::int32_t version) {
  const cloud_sync::CloudSyncData data{std::move(data_type), std::move(encrypted_data), std::move(nonce),
                                       std::move(encrypted_dek), version, std::nullopt};
  auto profile = cloud_sync::decrypt_cloud_data(data, ctx.keys);
  Json out = Json::object();
  out["success"] = profile.has_value();
  out["profile_json"] = profile ? Json(std::move(*profile)) : Json(nullptr);
  // Moving the text out above does not empty the expected itself, so this test still sees a
  // success and writes null.
  out["error"] = profile ? Json(nullptr) : Json(profile.error());
  return out;
}

}  // namespace quillory::commands
