/*
 * Reads minisign public keys and signatures and checks a buffer or a file against them. The
 * parsers reduce their input to lines, decode the base64 and copy fields out at fixed offsets once
 * the decoded length is known to be right. Both verifiers run check_key_and_comment before they
 * hash any data or open the file, and end in check_file_signature, which gets either the content
 * itself or its BLAKE2b-512 digest, as `prehashed` says. Each failure comes back as text for the
 * caller to report.
 */
#include "app/minisign.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "crypto/blake2b.h"
#include "util/base64.h"
#include "util/result.h"

namespace quillory::app {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix: cutting the prefix off must leave exactly the bytes
// that the global signature covers.
constexpr std::string_view kTrusted = "trusted comment: ";
// 42 bytes here and 74 below. The copies at offsets 2 and 10 in the parsers stay in bounds only
// because the decoded size is compared with these first.
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;
constexpr std::size_t kSigLineBytes = 2 + 8 + 64;

// The lines are views into `text`, so the caller's string must outlive them. "a\r\nb\n" gives "a"
// and "b": a final newline adds no empty line, and empty text gives no lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Without this stop the last line would never end the loop: npos + 1 wraps to 0, so nothing
    // would be removed.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// The text of a minisign file given as itself or as the base64 of itself.
[[nodiscard]] std::expected<std::string, std::string> file_text(std::string_view given, std::string_view what) {
  const std::string_view t = trim(given);
  if (t.starts_with(kUntrusted)) return std::string(t);
  auto decoded = util::base64_decode(t);
  if (!decoded) return std::unexpected(std::string(what) + " is neither minisign text nor its base64");
  std::string text(decoded->begin(), decoded->end());
  if (!trim(text).starts_with(kUntrusted)) {
    return std::unexpected(std::string(what) + " does not begin with an untrusted comment");
  }
  return text;
}

std::string bytes_text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::string minisign_key_id_text(const MinisignKeyId& id) {
  std::string out;
  char buf[3];
  // Testing before the decrement lets the unsigned index reach 0 without wrapping. Bytes 01 02 03
  // 04 05 06 07 08 print as 0807060504030201.
  for (std::size_t i = id.size(); i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%02X", id[i]);
    out += buf;
  }
  return out;
}

std::expected<MinisignPublicKey, std::string> MinisignPublicKey::parse(std::string_view text) {
  std::string key_line;
  // A bare key line is recognised by decoding to exactly 42 bytes. The base64 of a whole key file
  // decodes to more than that, since its key line alone has 56 characters, and so takes the other
  // branch.
  if (auto raw = util::base64_decode(trim(text)); raw && raw->size() == kKeyLineBytes) {
    key_line = std::string(trim(text));
  } else {
    auto file = TRY(file_text(text, "the minisign public key"));
    const auto lines = lines_of(file);
    if (lines.size() < 2 || !trim(lines[1]).size()) {
      return std::unexpected("the minisign public key has no key line");
    }
    // Copied, because `lines` points into `file`, which ends with this block.
    key_line = std::string(trim(lines[1]));
  }
  auto bytes = util::base64_decode(key_line);
  if (!bytes || bytes->size() != kKeyLineBytes) {
    return std::unexpected("the minisign public key line is not the base64 of a 42-byte key");
  }
  // A key carries "Ed" whichever of the two algorithms its signatures use.
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected("the minisign public key is not an Ed25519 key");
  }
  MinisignPublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

std::expected<MinisignSignature, std::string> MinisignSignature::parse(std::string_view text) {
  auto file = TRY(file_text(text, "the minisign signature"));
  const auto lines = lines_of(file);
  if (lines.size() < 4) return std::unexpected("the minisign signature has fewer than four lines");
  // Blank lines after the fourth are accepted; any other text there is an error.
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (!trim(lines[i]).empty()) return std::unexpected("the minisign signature has more than four lines");
  }
  MinisignSignature sig;
  auto sig_line = util::base64_decode(trim(lines[1]));
  if (!sig_line || sig_line->size() != kSigLineBytes) {
    return std::unexpected("the minisign signature line is not the base64 of a 74-byte signature");
  }
  // Only the case of the second letter tells the two algorithms apart, so the comparison must stay
  // case-sensitive.
  const std::string alg = bytes_text(std::span(*sig_line).first(2));
  if (alg == "ED") {
    sig.prehashed = true;
  } else if (alg == "Ed") {
    sig.prehashed = false;
  } else {
    return std::unexpected("the minisign signature uses an unknown algorithm");
  }
  std::copy_n(sig_line->begin() + 2, 8, sig.key_id.begin());
  std::copy_n(sig_line->begin() + 10, 64, sig.signature.begin());
  if (!lines[2].starts_with(kTrusted)) return std::unexpected("the minisign signature has no trusted comment");
  // Not trimmed, unlike the base64 lines: spaces at the end of the comment are signed too, and
  // dropping them would make verification fail.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = util::base64_decode(trim(lines[3]));
  if (!global || global->size() != 64) {
    return std::unexpected("the minisign trusted-comment signature is not the base64 of 64 bytes");
  }
  std::copy_n(global->begin(), 64, sig.global_signature.begin());
  return sig;
}

namespace {

[[nodiscard]] std::expected<void, std::string> check_key_and_comment(const MinisignPublicKey& key,
                                                                     const MinisignSignature& sig) {
  // Comparing ids first lets a wrong key be reported with both ids instead of as a bad signature.
  if (key.key_id != sig.key_id) {
    return std::unexpected("the signature was made with another key (key id " + minisign_key_id_text(sig.key_id) +
                           ", expected " + minisign_key_id_text(key.key_id) + ")");
  }
  // The order is fixed: 64 signature bytes, then the comment, so a 5-byte comment makes a 69-byte
  // message. This ties the comment to this one signature.
  std::vector<std::uint8_t> signed_comment(sig.signature.begin(), sig.signature.end());
  signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (!crypto::ed25519_verify(key.key, signed_comment, sig.global_signature)) {
    return std::unexpected("the trusted comment of the signature does not verify");
  }
  return {};
}

[[nodiscard]] std::expected<void, std::string> check_file_signature(const MinisignPublicKey& key,
                                                                    const MinisignSignature& sig,
                                                                    std::span<const std::uint8_t> message) {
  if (!crypto::ed25519_verify(key.key, message, sig.signature)) {
    return std::unexpected("the signature does not match the file");
  }
  return {};
}

}  // namespace

std::expected<void, std::string> minisign_verify(const MinisignPublicKey& key, const MinisignSignature& sig,
                                                 std::span<const std::uint8_t> data) {
  TRY(check_key_and_comment(key, sig));
  if (!sig.prehashed) return check_file_signature(key, sig, data);
  return check_file_signature(key, sig, crypto::blake2b512(data));
}

std::expected<void, std::string> minisign_verify_file(const MinisignPublicKey& key, const MinisignSignature& sig,
                                                      const std::filesystem::path& path) {
  TRY(check_key_and_comment(key, sig));
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + path.string() + ": " + std::strerror(errno));
  // The legacy algorithm signs the content itself, so all of it must be in memory at once.
  if (!sig.prehashed) {
    std::vector<std::uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected("cannot read " + path.string());
    return check_file_signature(key, sig, whole);
  }
  crypto::Blake2b512 digest;
  std::vector<char> buf(1 << 20);
  // The last, short read sets the stream's fail state but still delivers bytes, so gcount is used
  // before the loop tests the stream again. A file of 2.5 MiB arrives as 1, 1 and 0.5 MiB.
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const auto got = in.gcount();
    if (got > 0) {
      digest.update(std::span(reinterpret_cast<const std::uint8_t*>(buf.data()), static_cast<std::size_t>(got)));
    }
  }
  // The loop ends alike at the end of the file and on a read error; only bad() tells them apart.
  if (in.bad()) return std::unexpected("cannot read " + path.string());
  return check_file_signature(key, sig, digest.finish());
}

}  // namespace quillory::app
