// HeldAnswers: byte answers the program keeps for the page instead of
// handing them over, each under a resource id the page may name in later
// calls (a request body it sends on) and close when done. One is dropped
// once it has not been named for a while, and the oldest goes when too
// many are held. The bytes live as long as a call still uses them. Used on
// the GTK thread only (its timers run on the default main context).
#pragma once

#include <glib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>

#include "util/shared_bytes.h"

namespace quillory::app {

// How long a held answer stays after it was last named, and how many may be held at once.
inline constexpr std::chrono::milliseconds kHeldAnswerLifetime{60'000};
inline constexpr std::size_t kMaxHeldAnswers = 4;

class HeldAnswers {
 public:
  explicit HeldAnswers(std::chrono::milliseconds held_for = kHeldAnswerLifetime, std::size_t max_held = kMaxHeldAnswers)
      : held_for_(held_for), max_held_(max_held) {}
  HeldAnswers(const HeldAnswers&) = delete;
  HeldAnswers& operator=(const HeldAnswers&) = delete;
  ~HeldAnswers();

  // Holds `bytes`; their resource id.
  std::uint64_t keep(util::SharedBytes bytes);
  // The bytes held under `rid`, which then stay another while.
  [[nodiscard]] std::expected<util::SharedBytes, std::string> use(std::uint64_t rid);
  // Lets go of the bytes held under `rid`; false when none are.
  bool release(std::uint64_t rid);

 private:
  struct Entry {
    util::SharedBytes bytes;
    guint timer;
  };

  void restart_timer(std::uint64_t rid);
  void drop(std::uint64_t rid);

  std::chrono::milliseconds held_for_;
  std::size_t max_held_;
  std::map<std::uint64_t, Entry> entries_;  // resource ids grow: the first is the oldest
};

}  // namespace quillory::app
