// The floors the window benchmark measures the page channel against: the
// least work any path from the page's bytes to a sealed file, or from a
// sealed file to the page's bytes, or from the page's bytes to the body of
// a document's cloud copy, must do (see floors.h). Buffers are allocated
// once and reused, so only the cipher, base64 and the file system are timed.
//
//   byte_floor seal DIR SIZE ROUNDS   AES-256-GCM of SIZE bytes, streamed in
//                                     pieces into a new file in DIR and synced
//                                     (then removed)
//   byte_floor open FILE ROUNDS       the stored file read and decrypted, into
//                                     buffers whose pages are in place, with
//                                     this installation's device key (from the
//                                     keychain, as the program reads it)
//   byte_floor cloud SIZE ROUNDS      AES-256-GCM of SIZE bytes and the base64
//                                     text of ciphertext and tag, in pieces
//
// Prints one line per round: the milliseconds it took.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crypto/aes_gcm.h"
#include "crypto/encrypted_blob.h"
#include "crypto/random.h"
#include "keychain/libsecret_keystore.h"
#include "paths/resolver.h"
#include "security/keys.h"
#include "tools/floors.h"
#include "util/huge_pages.h"
#include "util/positional_io.h"

namespace {

using namespace quillory;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "byte_floor: %s\n", what.c_str());
  std::exit(1);
}

void seal_rounds(const std::filesystem::path& dir, std::size_t size, int rounds) {
  std::vector<std::uint8_t> plain(size);
  crypto::random_bytes(plain);
  std::vector<std::uint8_t> key(32);
  crypto::random_bytes(key);
  bench::FloorBuffers buffers;
  const std::filesystem::path target = dir / ".byte-floor.bin";
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    if (!bench::seal_to_file(key, plain, target, buffers)) die("cannot write " + target.string());
    std::printf("%.3f\n", ms_since(start));
    std::fflush(stdout);
    ::unlink(target.c_str());
  }
}

void cloud_rounds(std::size_t size, int rounds) {
  std::vector<std::uint8_t> plain(size);
  crypto::random_bytes(plain);
  std::vector<std::uint8_t> key(32);
  crypto::random_bytes(key);
  bench::FloorBuffers buffers;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    if (!bench::seal_to_base64(key, plain, buffers)) die("encryption failed");
    std::printf("%.3f\n", ms_since(start));
    std::fflush(stdout);
  }
}

// A buffer of `size` bytes backed by huge pages where the kernel gives
// them, and touched, so that the timed work faults nothing in.
struct WarmBuffer {
  explicit WarmBuffer(std::size_t size) : size(size) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const std::size_t room = std::max(kHuge, (size + kHuge - 1) / kHuge * kHuge);
    data = static_cast<std::uint8_t*>(std::aligned_alloc(kHuge, room));
    if (data == nullptr) die("out of memory");
    util::prefer_huge_pages(data, room);
    std::memset(data, 0, room);
  }
  ~WarmBuffer() { std::free(data); }
  WarmBuffer(const WarmBuffer&) = delete;
  WarmBuffer& operator=(const WarmBuffer&) = delete;
  std::span<std::uint8_t> span() const { return {data, size}; }
  std::uint8_t* data;
  std::size_t size;
};

// The stored file (nonce, ciphertext, tag) read into `sealed` and decrypted
// into `plain`, both buffers whose pages are in place.
bool open_from_file(std::span<const std::uint8_t> key, const std::filesystem::path& file, std::span<std::uint8_t> sealed,
                    std::span<std::uint8_t> plain) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = util::read_all_at(fd, sealed) == 0;
  ::close(fd);
  return read && crypto::open_blob_into(key, sealed, plain).has_value();
}

void open_rounds(const std::filesystem::path& file, int rounds) {
  keychain::LibsecretKeystore keystore;
  const paths::SystemAppPathsResolver app_paths;
  security::KeyCache keys(keystore, app_paths);
  auto key = keys.get_device_key();
  if (!key) die(key.error());
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(file));
  if (size < crypto::kBlobOverhead) die(file.string() + " is too short");
  const WarmBuffer sealed(size);
  const WarmBuffer plain(crypto::blob_plaintext_size(size));
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    if (!open_from_file(key->span(), file, sealed.span(), plain.span())) die("cannot read or decrypt " + file.string());
    std::printf("%.3f\n", ms_since(start));
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "seal") {
    seal_rounds(args[1], std::stoull(args[2]), std::stoi(args[3]));
  } else if (args.size() == 3 && args[0] == "open") {
    open_rounds(args[1], std::stoi(args[2]));
  } else if (args.size() == 3 && args[0] == "cloud") {
    cloud_rounds(std::stoull(args[1]), std::stoi(args[2]));
  } else {
    std::fprintf(stderr, "usage: byte_floor seal DIR SIZE ROUNDS | byte_floor open FILE ROUNDS | byte_floor cloud SIZE ROUNDS\n");
    return 2;
  }
  return 0;
}
