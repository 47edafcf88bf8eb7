/*
 * Seals the profile text for cloud sync and opens it again. Sealing encrypts the text under a
 * fresh data key and then encrypts that key under the device key, and the results are stored as
 * base64 text. Opening runs the other way: it must unwrap the data key before it can touch the
 * profile.
 */
#include "cloud_sync/envelope.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <span>

#include "security/keys.h"
#include "sharing/recipient_wrap.h"
#include "sharing/section_crypto.h"
#include "util/base64.h"
#include "util/result.h"
#include "util/utf8.h"

namespace quillory::cloud_sync {

std::expected<CloudSyncData, std::string> prepare_profile_for_sync(std::string_view profile_json,
                                                                   security::KeyCache& keys) {
  const util::SecretBytes dek = sharing::new_dek();
  auto sealed = TRY(sharing::encrypt_section_with_dek(sharing::bytes_of(profile_json), dek.span()));
  auto device_key = TRY(keys.get_device_key());
  auto wrapped = TRY(sharing::encrypt_section_with_dek(dek.span(), device_key.span()));

  CloudSyncData data;
  data.data_type = kProfileDataType;
  data.encrypted_data = util::base64_encode(sealed.ciphertext);
  data.nonce = util::base64_encode(sealed.nonce);
  // The wrap has a single text field, so its nonce travels in front of the ciphertext. The
  // profile's nonce has a field of its own.
  data.encrypted_dek = util::base64_encode(sharing::nonce_then_ciphertext(wrapped));
  data.version = kEnvelopeVersion;
  data.device_id = device_id_for_host(read_host_name());
  return data;
}

std::expected<std::string, std::string> decrypt_cloud_data(const CloudSyncData& data, security::KeyCache& keys) {
  auto key_wrap = util::base64_decode(data.encrypted_dek);
  if (!key_wrap) return std::unexpected(sharing::kInvalidBase64EncryptedDek + key_wrap.error());
  // Must come before the calls to first() and subspan() below, whose behaviour is undefined when
  // the span is shorter than the nonce.
  if (key_wrap->size() < sharing::kNonceSize) return std::unexpected(sharing::kEncryptedDekTooShort);
  auto device_key = TRY(keys.get_device_key());
  const std::span<const std::uint8_t> wrap(*key_wrap);
  auto dek = TRY(sharing::decrypt_section_with_dek(wrap.subspan(sharing::kNonceSize), device_key.span(),
                                                   wrap.first(sharing::kNonceSize)));
  // Successful decryption proves the key was right, not that the content has the size of a data
  // key, so the length is checked before use.
  if (dek.size() != sharing::kDekSize) return std::unexpected(sharing::kInvalidDekLengthAfterDecryption);
  return sharing::open_section_text(data.encrypted_data, data.nonce, dek.span());
}

std::optional<std::string> device_id_for_host(const std::optional<std::string>& host_name) {
  if (!host_name || !util::is_valid_utf8(*host_name)) return std::nullopt;
  return "device_" + *host_name;
}

std::optional<std::string> read_host_name() {
  // Linux names are at most 64 bytes; the spare room makes sure a name that
  // fills the buffer is never taken for a whole one.
  std::array<char, 256> buffer{};
  // Passing one byte less than the zero-filled buffer keeps a final zero in place, so strnlen
  // finds an end even if the call does not terminate the name.
  if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return std::nullopt;
  return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

}  // namespace quillory::cloud_sync
