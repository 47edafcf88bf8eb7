// Minisign public keys and signatures, and their verification (libsodium).
//
// A public-key file is two lines: "untrusted comment: ..." and the base64 of
// "Ed" + 8-byte key id + 32-byte Ed25519 key. A signature file is four lines:
// the untrusted comment, the base64 of algorithm + key id + 64-byte
// signature, "trusted comment: ...", and the base64 of the 64-byte global
// signature over the signature followed by the trusted comment's text. The
// algorithm "ED" signs the BLAKE2b-512 digest of the file (minisign's
// default); "Ed" signs the file itself (minisign -l).
//
// Keys and signatures are accepted as the file's text or as the base64 of
// that text (the form release manifests and build settings carry); a key
// also as its key line alone. Verification checks the key id, the file
// signature and the trusted comment's signature; all three must hold.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "crypto/ed25519.h"

namespace quillory::app {

using MinisignKeyId = std::array<std::uint8_t, 8>;

// Minisign's way of printing a key id: the 8 bytes as a little-endian
// number, in upper-case hexadecimal.
std::string minisign_key_id_text(const MinisignKeyId& id);

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  crypto::Ed25519PublicKey key{};

  [[nodiscard]] static std::expected<MinisignPublicKey, std::string> parse(std::string_view text);
};

struct MinisignSignature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  MinisignKeyId key_id{};
  crypto::Ed25519Signature signature{};
  std::string trusted_comment;
  crypto::Ed25519Signature global_signature{};

  [[nodiscard]] static std::expected<MinisignSignature, std::string> parse(std::string_view text);
};

[[nodiscard]] std::expected<void, std::string> minisign_verify(const MinisignPublicKey& key,
                                                               const MinisignSignature& sig,
                                                               std::span<const std::uint8_t> data);

// Verifies a file by reading it; a prehashed signature streams the file, a
// legacy one reads it whole.
[[nodiscard]] std::expected<void, std::string> minisign_verify_file(const MinisignPublicKey& key,
                                                                    const MinisignSignature& sig,
                                                                    const std::filesystem::path& path);

}  // namespace quillory::app
