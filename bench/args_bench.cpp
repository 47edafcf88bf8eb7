// Parsing the arguments of save_upload with a 20 MB file sent as an array of
// byte values, the way the web interface sends uploads: our lazy argument
// reader against a full nlohmann::json DOM parse of the same text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "commands/arg_types.h"
#include "commands/json_args.h"

namespace {

const std::string& upload_text() {
  static const std::string text = [] {
    constexpr std::size_t kFileSize = 20 * 1000 * 1000;
    std::mt19937 rng(42);
    std::string s;
    s.reserve(kFileSize * 4 + 200);
    s += R"({"args":{"fileBytes":[)";
    for (std::size_t i = 0; i < kFileSize; ++i) {
      if (i) s += ',';
      s += std::to_string(rng() & 0xFF);
    }
    s += R"(],"fileName":"scan.pdf","kind":"document","mime":"application/pdf","folderId":null}})";
    return s;
  }();
  return text;
}

void BM_ArgsReader(benchmark::State& state) {
  const std::string& text = upload_text();
  for (auto _ : state) {
    auto args = quillory::commands::ArgsObject::parse(text);
    auto upload = quillory::commands::read_arg(quillory::commands::arg::Upload{{"args"}}, *args);
    if (!upload || upload->file_bytes.size() != 20'000'000) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(upload);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannDom(benchmark::State& state) {
  const std::string& text = upload_text();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ArgsReader)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NlohmannDom)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
