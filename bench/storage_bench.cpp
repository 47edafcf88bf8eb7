// The encrypted store against the floor for the same work, in one run:
//
//   save_upload of 50 MB of already-parsed bytes, against AES-256-GCM of the
//   same bytes streamed in pieces through one reused buffer into a new file
//   in the same folder and synced (bench/tools/floors.h; the store should be
//   at most 1.5 times slower);
//   save_profile_data of a 40 KB profile, against a bare UPDATE of the same
//   row on an already open SQLCipher connection.
//
// Each iteration changes the profile text: SQLite skips writing a page whose
// content did not change, which would make the UPDATE look free.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "crypto/encrypted_blob.h"
#include "crypto/random.h"
#include "keychain/memory_keystore.h"
#include "paths/app_paths.h"
#include "paths/resolver.h"
#include "platform/clock.h"
#include "security/keys.h"
#include "storage/connection.h"
#include "storage/file_store.h"
#include "storage/profile.h"
#include "tools/floors.h"

namespace {
namespace fs = std::filesystem;
using namespace quillory;

// One data folder and key cache for the whole run, in a temporary HOME.
struct Store {
  fs::path root = [] {
    std::string tmpl = (fs::temp_directory_path() / "quillory-bench-XXXXXX").string();
    return fs::path(::mkdtemp(tmpl.data()));
  }();
  paths::FixedAppPathsResolver app_paths{root / "data" / "Quillory", root / "opened"};
  paths::AppPaths paths = *app_paths.resolve();
  keychain::MemoryKeystore keystore;
  security::KeyCache keys{keystore, app_paths};
  platform::SystemClock clock;

  Store() {
    if (!paths.ensure_all() || !storage::ensure_database(paths, keys, clock)) std::abort();
  }
  ~Store() { fs::remove_all(root); }
};

Store& store() {
  static Store s;
  return s;
}

std::vector<std::uint8_t> file_bytes() {
  std::vector<std::uint8_t> bytes(50 * 1000 * 1000);
  crypto::random_bytes(bytes);
  return bytes;
}

void BM_SaveUpload50MB(benchmark::State& state) {
  Store& s = store();
  const auto bytes = file_bytes();
  for (auto _ : state) {
    auto saved = storage::save_upload_bytes(s.paths, s.keys, s.clock, bytes, "scan.pdf", "document",
                                            std::string("application/pdf"), std::nullopt);
    if (!saved) state.SkipWithError(saved.error().c_str());
    state.PauseTiming();
    (void)storage::delete_file(s.paths, s.keys, saved->id);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Floor_EncryptWriteSync50MB(benchmark::State& state) {
  Store& s = store();
  const auto bytes = file_bytes();
  const auto key = *s.keys.get_device_key();
  const fs::path target = s.paths.documents_dir / "floor.bin";
  bench::FloorBuffers buffers;
  for (auto _ : state) {
    if (!bench::seal_to_file(key.span(), bytes, target, buffers)) state.SkipWithError("the floor could not write");
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

std::string profile_40k(std::size_t variant) {
  std::string text = "{";
  for (int i = 0; text.size() < 40 * 1000; ++i) {
    if (i) text += ',';
    text += "\"assets.bankAccounts." + std::to_string(i) + ".note\":\"value " + std::to_string(i) + "\"";
  }
  text += ",\"_lastModified\":" + std::to_string(variant) + "}";
  return text;
}

void BM_SaveProfile40KB(benchmark::State& state) {
  Store& s = store();
  std::size_t variant = 0;
  for (auto _ : state) {
    auto saved = storage::save_profile_json(s.paths, s.keys, s.clock, profile_40k(++variant));
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
}

void BM_Floor_BareUpdate40KB(benchmark::State& state) {
  Store& s = store();
  auto conn = storage::open_cipher_conn(s.paths.db_path, s.keys);
  if (!conn) {
    state.SkipWithError(conn.error().c_str());
    return;
  }
  std::size_t variant = 1000000;
  for (auto _ : state) {
    auto stmt = conn->prepare("UPDATE profile SET data = ?1 WHERE id = 1");
    const std::string text = profile_40k(++variant);
    stmt->bind(1, std::string_view(text));
    if (!stmt->run()) state.SkipWithError("update failed");
  }
}

BENCHMARK(BM_SaveUpload50MB)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Floor_EncryptWriteSync50MB)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_SaveProfile40KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor_BareUpdate40KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
