/*
 * Builds the signed JSON a phone imports. prepare_mobile_transfer_payload() reads the key files,
 * fills the three records and the transfer code, signs the text that sorted_document() yields, and
 * only then writes the whole with to_json(). The two writers list the fields separately, so a
 * field added to a record must go into both: otherwise it would be sent unsigned, or signed but
 * never sent. Failures come back as text, and nothing partly built is returned.
 */
#include "secure_transfer/payload/mobile_payload.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "crypto/random.h"
#include "ids/uuid.h"
#include "secure_transfer/protocol/records.h"
#include "util/atomic_file.h"
#include "util/base64.h"
#include "util/file_io.h"
#include "util/result.h"
#include "util/secret_bytes.h"
#include "util/utf8.h"

namespace quillory::secure_transfer {
namespace {

// The sealed key file must hold at least this many bytes; they are also sent on their own as
// deviceKeyNonce.
constexpr std::size_t kSealNonceSize = 12;
constexpr std::size_t kTransferCodeLength = 8;

// The three records and the code with every object's keys sorted: the
// ordinary json type keeps its members in a std::map, so dump() writes them
// in ascending byte order.
nlohmann::json sorted_document(const MobileTransferPayload& p) {
  const MobileKeyPairMaterial& k = p.keypair;
  const MobileDeviceMetadata& d = p.device_metadata;
  const MobileProfileSnapshot& s = p.profile_snapshot;
  nlohmann::json doc = nlohmann::json::object();
  // The library reads a braced list as an object when each element is a pair starting with a
  // string. The order written here has no effect: platform stands third but comes out last, after
  // lastUsed.
  doc["deviceMetadata"] = {{"deviceId", d.device_id},       {"deviceName", d.device_name},
                           {"platform", d.platform},        {"importedAt", d.imported_at},
                           {"lastUsed", d.last_used}};
  doc["keypair"] = {{"privateKeyEncrypted", k.private_key_encrypted}, {"publicKey", k.public_key},
                    {"deviceKeyNonce", k.device_key_nonce},           {"createdAt", k.created_at},
                    {"version", k.version}};
  doc["profileSnapshot"] = {{"version", s.version},
                            {"snapshotId", s.snapshot_id},
                            {"createdAt", s.created_at},
                            {"sourceDevice", s.source_device},
                            {"encryptedData", s.encrypted_data},
                            {"nonce", s.nonce},
                            {"categories", s.categories},
                            {"transferCode", s.transfer_code ? nlohmann::json(*s.transfer_code) : nullptr}};
  doc["transferCode"] = p.transfer_code;
  return doc;
}

}  // namespace

const std::vector<std::string>& snapshot_categories() {
  // Built once, on the first call, even when several threads arrive together; the reference handed
  // out stays good until the program ends.
  static const std::vector<std::string> categories = {
      "personal_information", "healthcare_information", "financial_information", "digital_accounts",
      "legal_documents",      "travel_documents",       "contacts_emergency"};
  return categories;
}

std::string payload_time(util::SystemTime t) {
  const util::UtcParts p = util::utc_parts(t);
  char buf[64];
  // The sign counts towards the width of 5, so year -1 gives -0001 and year 10000 gives +10000.
  const char* year_format = (p.year >= 0 && p.year <= 9999) ? "%04d" : "%+05d";
  int n = std::snprintf(buf, sizeof buf, year_format, p.year);
  std::string out(buf, static_cast<std::size_t>(n));
  n = std::snprintf(buf, sizeof buf, "-%02u-%02uT%02d:%02d:%02d", p.month, p.day, p.hour, p.minute, p.second);
  out.append(buf, static_cast<std::size_t>(n));
  if (p.nanos != 0) {
    // Takes the coarsest unit that divides the nanoseconds evenly: 120000000 gives .120, 250000
    // gives .000250, and 1500 needs all nine digits, .000001500. The padding keeps the leading
    // zeros, without which the fraction would change its value.
    if (p.nanos % 1'000'000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(p.nanos / 1'000'000));
    } else if (p.nanos % 1'000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%06d", static_cast<int>(p.nanos / 1'000));
    } else {
      n = std::snprintf(buf, sizeof buf, ".%09d", static_cast<int>(p.nanos));
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  out += "+00:00";
  return out;
}

std::string draw_transfer_code() {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static_assert(kAlphabet.size() == 62);
  // Bytes of 248 and above are drawn again: 248 = 4 * 62, so the rest
  // spread evenly over the alphabet.
  constexpr unsigned kLimit = 4 * 62;
  std::string code;
  while (code.size() < kTransferCodeLength) {
    const std::uint8_t byte = crypto::random_array<1>()[0];
    // Kept in, the bytes 248 to 255 would land on A to H and make those letters likelier than the
    // others.
    if (byte >= kLimit) continue;
    char c = kAlphabet[byte % kAlphabet.size()];
    // Both cases fold onto one letter: byte 4 picks E directly, and byte 30 picks e, which becomes
    // E.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    code += c;
  }
  return code;
}

std::string raw_host_name() {
  // gethostname() need not end a truncated name with a zero. The buffer starts zeroed and its last
  // byte is kept from the call, so the string ends inside it either way.
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return std::string(buf);
}

std::expected<std::string, std::string> payload_signed_text(const MobileTransferPayload& payload) {
  // dump() throws when a string is not valid UTF-8; the handler turns that into an error value for
  // the caller.
  try {
    return sorted_document(payload).dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(json_error_text(e));
  }
}

std::expected<std::string, std::string> to_json(const MobileTransferPayload& p) {
  using nlohmann::ordered_json;
  const MobileKeyPairMaterial& k = p.keypair;
  const MobileDeviceMetadata& d = p.device_metadata;
  const MobileProfileSnapshot& s = p.profile_snapshot;
  // ordered_json keeps members in the order they are first assigned, so moving these lines changes
  // the output.
  ordered_json keypair;
  keypair["privateKeyEncrypted"] = k.private_key_encrypted;
  keypair["publicKey"] = k.public_key;
  keypair["deviceKeyNonce"] = k.device_key_nonce;
  keypair["createdAt"] = k.created_at;
  keypair["version"] = k.version;
  ordered_json device;
  device["deviceId"] = d.device_id;
  device["deviceName"] = d.device_name;
  device["platform"] = d.platform;
  device["importedAt"] = d.imported_at;
  device["lastUsed"] = d.last_used;
  ordered_json snapshot;
  snapshot["version"] = s.version;
  snapshot["snapshotId"] = s.snapshot_id;
  snapshot["createdAt"] = s.created_at;
  snapshot["sourceDevice"] = s.source_device;
  snapshot["encryptedData"] = s.encrypted_data;
  snapshot["nonce"] = s.nonce;
  snapshot["categories"] = s.categories;
  // A missing code is written as null, just as in sorted_document(). The two must agree, because
  // the receiver rebuilds the signed text from what is written here.
  snapshot["transferCode"] = s.transfer_code ? ordered_json(*s.transfer_code) : nullptr;
  ordered_json doc;
  doc["keypair"] = std::move(keypair);
  doc["deviceMetadata"] = std::move(device);
  doc["profileSnapshot"] = std::move(snapshot);
  doc["signature"] = p.signature;
  doc["timestamp"] = p.timestamp;
  doc["transferCode"] = p.transfer_code;
  try {
    return doc.dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(json_error_text(e));
  }
}

std::expected<std::string, std::string> prepare_mobile_transfer_payload(const paths::AppPaths& paths,
                                                                        const platform::Clock& clock,
                                                                        const security::SigningKeySlot& slot,
                                                                        std::string_view host_name) {
  auto sealed = util::read_whole_file(paths.private_key_path);
  if (!sealed) return std::unexpected("Failed to read private key: " + sealed.error());
  auto public_key = TRY(security::read_public_key_b64(paths));
  // Taking the first 12 bytes further down needs a file at least that long: 11 bytes are refused,
  // 12 pass.
  if (sealed->size() < kSealNonceSize) return std::unexpected("Invalid encrypted private key format");

  MobileTransferPayload p;
  // The file is encoded whole, so its first 12 bytes travel twice: in here and in deviceKeyNonce.
  p.keypair.private_key_encrypted = util::base64_encode(*sealed);
  p.keypair.public_key = std::move(public_key);
  p.keypair.device_key_nonce = util::base64_encode(std::span<const std::uint8_t>(*sealed).first(kSealNonceSize));
  p.keypair.created_at = payload_time(clock.wall());
  p.keypair.version = 1;

  // Repaired before it enters the records, since a host name with invalid UTF-8 would make the
  // serialization fail.
  const std::string device_name = util::utf8_lossy(host_name);
  p.device_metadata.device_id = ids::uuid_v4();
  p.device_metadata.device_name = device_name;
  p.device_metadata.platform = kPayloadPlatform;
  // Each call reads the clock again, so the times within one payload can differ slightly.
  p.device_metadata.imported_at = payload_time(clock.wall());
  p.device_metadata.last_used = payload_time(clock.wall());

  p.profile_snapshot.version = 1;
  p.profile_snapshot.snapshot_id = ids::uuid_v4();
  p.profile_snapshot.created_at = payload_time(clock.wall());
  p.profile_snapshot.source_device = device_name;
  p.profile_snapshot.categories = snapshot_categories();

  p.transfer_code = draw_transfer_code();
  // The code stands both in the snapshot and at the top level. Both places are signed, so both
  // must be set before the text is built.
  p.profile_snapshot.transfer_code = p.transfer_code;

  // The records and the code must have their final values by now: a later change would be sent but
  // would no longer match the signature.
  auto text = payload_signed_text(p);
  if (!text) return std::unexpected("Serialization failed: " + text.error());
  auto key = TRY(slot.get());
  p.signature = util::base64_encode(key.sign(*text));
  p.timestamp = payload_time(clock.wall());

  // Comes last, since the output also carries the signature and the timestamp set just above.
  auto json = to_json(p);
  if (!json) return std::unexpected("Serialization failed: " + json.error());
  return json;
}

}  // namespace quillory::secure_transfer
