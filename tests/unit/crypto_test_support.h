// Shared plumbing for the crypto suites: run a Wycheproof vector file
// through the wrappers (load the file, decode hex fields, walk every test and
// collect the tcIds that disagree so one failing assertion lists all of
// them), and read an error text without undefined behaviour when a call
// unexpectedly succeeded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "util/hex.h"

namespace quillory::test {

template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
  return result ? std::string("<succeeded>") : result.error();
}

inline nlohmann::json load_wycheproof(const std::string& file_name) {
  const std::string path = std::string(QUILLORY_VECTORS_DIR) + "/wycheproof/" + file_name;
  std::ifstream in(path);
  if (!in) {
    ADD_FAILURE() << "cannot open " << path;
    return nlohmann::json::object();
  }
  return nlohmann::json::parse(in);
}

inline std::vector<std::uint8_t> unhex(const nlohmann::json& field) {
  auto bytes = util::hex_decode(field.get<std::string>());
  if (!bytes) {
    ADD_FAILURE() << bytes.error();
    return {};
  }
  return *bytes;
}

inline bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

inline std::vector<std::uint8_t> concat(std::span<const std::uint8_t> a,
                                        std::span<const std::uint8_t> b) {
  std::vector<std::uint8_t> out(a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Calls check(group, test) for every test of the file; check returns the
// empty string when the wrapper agrees with the vector, else why not.
// Fails once at the end, naming every disagreeing tcId, and makes sure the
// whole file was walked.
template <class Check>
void run_wycheproof(const std::string& file_name, Check check) {
  const nlohmann::json doc = load_wycheproof(file_name);
  ASSERT_TRUE(doc.contains("testGroups")) << file_name;
  std::vector<std::string> failures;
  int walked = 0;
  for (const auto& group : doc["testGroups"]) {
    for (const auto& test : group["tests"]) {
      ++walked;
      const std::string why = check(group, test);
      if (!why.empty()) {
        std::ostringstream line;
        line << "tcId " << test["tcId"].get<int>() << " (" << test["result"].get<std::string>()
             << ", " << test["comment"].get<std::string>() << "): " << why;
        failures.push_back(line.str());
      }
    }
  }
  EXPECT_EQ(walked, doc["numberOfTests"].get<int>()) << file_name;
  std::ostringstream all;
  for (const auto& f : failures) all << "\n  " << f;
  EXPECT_TRUE(failures.empty()) << file_name << ": " << failures.size() << " vectors disagree"
                                << all.str();
}

}  // namespace quillory::test
