/*
 * Runs authenticated encryption and decryption through OpenSSL cipher contexts, for a whole
 * message at once or, when encrypting, piece by piece. Both ways prepare the context with init,
 * push bytes through update, then finalise and deal with the tag. The one-shot functions feed the
 * associated data before the message, the order AEAD ciphers require. The piecewise form keeps its
 * context in EvpSealState between calls, which must run start, zero or more updates, then a single
 * finish; it takes no associated data.
 */
#include "crypto/evp_aead.h"

#include <openssl/err.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "util/result.h"

namespace quillory::crypto::detail {
namespace {

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// EVP takes int lengths; feed larger inputs in pieces. With `out` null the
// input is associated data. Returns the number of bytes written, or -1.
long long update(EVP_CIPHER_CTX* ctx, std::uint8_t* out, std::span<const std::uint8_t> in) {
  // 2^30 stays below INT_MAX, so the cast of a chunk to int cannot overflow. An input of 2.5 GiB
  // goes in as pieces of 1, 1 and 0.5 GiB. Empty input skips the loop and returns 0.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  long long written = 0;
  while (!in.empty()) {
    const std::size_t chunk = std::min(in.size(), kChunk);
    int outl = 0;
    // Output continues at `written`, so successive pieces land back to back. For associated data
    // the pointer must stay null for each piece, as that is what tells EVP not to treat the bytes
    // as message.
    if (EVP_CipherUpdate(ctx, out == nullptr ? nullptr : out + written, &outl, in.data(),
                         static_cast<int>(chunk)) != 1) {
      return -1;
    }
    written += outl;
    in = in.subspan(chunk);
  }
  return written;
}

// Sets up `ctx` for one operation. Returns false if the cipher refuses the
// key, nonce length or direction.
bool init(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, std::span<const std::uint8_t> key,
          std::span<const std::uint8_t> nonce, bool encrypt) {
  // The control call below takes the nonce length as an int; a larger size would be changed by the
  // cast.
  if (nonce.size() > INT_MAX) return false;
  const int enc = encrypt ? 1 : 0;
  // Three steps in a fixed order: choose the cipher and direction, set the nonce length, then load
  // key and nonce. The last step reads as many nonce bytes as the length set before it, so merging
  // the steps would use the cipher's default length instead.
  return EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, enc, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(nonce.size()),
                             nullptr) == 1 &&
         EVP_CipherInit_ex2(ctx, nullptr, key.data(), nonce.data(), enc, nullptr) == 1;
}

// EVP receives the key as a bare pointer and reads the cipher's full key length from it, so a
// shorter span must be turned away before init.
bool key_fits(const EVP_CIPHER* cipher, std::span<const std::uint8_t> key) {
  return key.size() == static_cast<std::size_t>(EVP_CIPHER_get_key_length(cipher));
}

// Failures leave entries in OpenSSL's per-thread error queue; drop them so
// they are not mistaken for a later, unrelated failure (SQLCipher shares
// the library).
template <class T>
[[nodiscard]] std::expected<T, std::string> fail(const char* text) {
  ERR_clear_error();
  return std::unexpected(std::string(text));
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> evp_aead_seal(
    const EVP_CIPHER* cipher, std::span<const std::uint8_t> key,
    std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> plaintext,
    std::span<const std::uint8_t> aad, std::size_t tag_size) {
  using Result = std::vector<std::uint8_t>;
  if (!key_fits(cipher, key)) return fail<Result>("invalid key length");
  if (tag_size == 0 || tag_size > 16) return fail<Result>("invalid tag length");
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !init(ctx.get(), cipher, key, nonce, true)) return fail<Result>("encryption failed");

  // Room for both parts: 100 bytes of plaintext with a 16-byte tag give 116 bytes, the tag
  // starting at offset 100.
  std::vector<std::uint8_t> out(plaintext.size() + tag_size);
  if (update(ctx.get(), nullptr, aad) < 0) return fail<Result>("encryption failed");
  const long long body = update(ctx.get(), out.data(), plaintext);
  if (body < 0) return fail<Result>("encryption failed");
  int final_len = 0;
  // The ciphertext must be exactly as long as the plaintext, because the tag is written right
  // behind it. A cipher mode that adds padding would fail this comparison.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + body, &final_len) != 1 ||
      static_cast<std::size_t>(body) + static_cast<std::size_t>(final_len) != plaintext.size()) {
    return fail<Result>("encryption failed");
  }
  // The tag exists only once the final call has succeeded, so this cannot move up.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(tag_size),
                          out.data() + plaintext.size()) != 1) {
    return fail<Result>("encryption failed");
  }
  return out;
}

std::expected<void, std::string> evp_aead_open_into(
    const EVP_CIPHER* cipher, std::span<const std::uint8_t> key,
    std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> ciphertext_and_tag,
    std::span<const std::uint8_t> aad, std::size_t tag_size, std::span<std::uint8_t> out) {
  using Result = void;
  if (!key_fits(cipher, key)) return fail<Result>("invalid key length");
  if (tag_size == 0 || tag_size > 16) return fail<Result>("invalid tag length");
  // Must precede the subtraction below, which is unsigned and would wrap for an input shorter than
  // the tag. Equal sizes are fine and mean an empty message.
  if (ciphertext_and_tag.size() < tag_size) return fail<Result>("ciphertext too short");
  const auto body_in = ciphertext_and_tag.first(ciphertext_and_tag.size() - tag_size);
  const auto tag = ciphertext_and_tag.last(tag_size);
  if (out.size() != body_in.size()) return fail<Result>("decryption failed");

  // Plaintext of a message that turns out not to be authentic never stays behind.
  const auto refuse = [&] {
    util::wipe(out.data(), out.size());
    return fail<Result>("decryption failed");
  };
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !init(ctx.get(), cipher, key, nonce, false)) return fail<Result>("decryption failed");
  if (update(ctx.get(), nullptr, aad) < 0) return refuse();
  // From here `out` holds plaintext that has not been authenticated yet, so later failures leave
  // through `refuse`.
  const long long body = update(ctx.get(), out.data(), body_in);
  if (body < 0) return refuse();
  // EVP wants a writable pointer for the expected tag but only reads it.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tag_size),
                          const_cast<std::uint8_t*>(tag.data())) != 1) {
    return refuse();
  }
  int final_len = 0;
  // When decrypting, the final call is where the computed tag is compared with the expected one.
  // The tag therefore has to be set before it, and a mismatch shows up as a return value other
  // than 1.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + body, &final_len) != 1 ||
      static_cast<std::size_t>(body) + static_cast<std::size_t>(final_len) != body_in.size()) {
    return refuse();
  }
  return {};
}

std::expected<util::SecretBytes, std::string> evp_aead_open(
    const EVP_CIPHER* cipher, std::span<const std::uint8_t> key,
    std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> ciphertext_and_tag,
    std::span<const std::uint8_t> aad, std::size_t tag_size) {
  // Sizes the buffer before the arguments are checked, so it guards its own subtraction: 10 bytes
  // of input with a 16-byte tag give 0 here, and evp_aead_open_into then reports the short input.
  const std::size_t body = ciphertext_and_tag.size() >= tag_size ? ciphertext_and_tag.size() - tag_size : 0;
  // The plaintext goes straight into a buffer that wipes itself.
  auto out = util::SecretBytes::uninitialized(body);
  TRY(evp_aead_open_into(cipher, key, nonce, ciphertext_and_tag, aad, tag_size, out.span()));
  return out;
}

std::expected<std::unique_ptr<EvpSealState>, std::string> evp_seal_start(const EVP_CIPHER* cipher,
                                                                        std::span<const std::uint8_t> key,
                                                                        std::span<const std::uint8_t> nonce) {
  using Result = std::unique_ptr<EvpSealState>;
  if (!key_fits(cipher, key)) return fail<Result>("invalid key length");
  auto state = std::make_unique<EvpSealState>();
  // The state owns the context from this point, so its destructor frees it if init fails.
  state->ctx = EVP_CIPHER_CTX_new();
  if (state->ctx == nullptr || !init(state->ctx, cipher, key, nonce, true)) return fail<Result>("encryption failed");
  return state;
}

std::expected<void, std::string> evp_seal_update(EvpSealState& state, std::span<const std::uint8_t> in,
                                                 std::span<std::uint8_t> out) {
  if (out.size() < in.size()) return fail<void>("encryption failed");
  // Each call continues the same message, and its ciphertext fills the first in.size() bytes of
  // `out`. The lengths must match, since the caller gets no byte count back.
  const long long written = update(state.ctx, out.data(), in);
  if (written < 0 || static_cast<std::size_t>(written) != in.size()) return fail<void>("encryption failed");
  return {};
}

std::expected<void, std::string> evp_seal_finish(EvpSealState& state, std::span<std::uint8_t> tag) {
  // Scratch space for the final call, which needs somewhere to write. All ciphertext was already
  // delivered by the updates, so any byte appearing here counts as a failure. The size of `tag`
  // decides how many tag bytes are requested.
  std::uint8_t none[16];
  int final_len = 0;
  if (EVP_CipherFinal_ex(state.ctx, none, &final_len) != 1 || final_len != 0 ||
      EVP_CIPHER_CTX_ctrl(state.ctx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(tag.size()), tag.data()) != 1) {
    return fail<void>("encryption failed");
  }
  return {};
}

}  // namespace quillory::crypto::detail
