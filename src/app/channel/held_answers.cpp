/*
 * Keeps each answer in an ordered map beside a one-shot timer, which keep starts, use restarts and
 * drop cancels, so that an entry and its timer end together.
 */
#include "app/channel/held_answers.h"

#include "runtime/main_loop.h"
#include "runtime/resource_ids.h"

namespace quillory::app {

// The timer callbacks capture this, so one left pending would run on a destroyed object.
HeldAnswers::~HeldAnswers() {
  for (auto& [rid, entry] : entries_) {
    if (entry.timer != 0) g_source_remove(entry.timer);
  }
}

std::uint64_t HeldAnswers::keep(util::SharedBytes bytes) {
  while (!entries_.empty() && entries_.size() >= max_held_) drop(entries_.begin()->first);
  // Room was made first: with a limit of 4 and 4 held, the oldest has gone and this becomes the
  // fourth.
  const std::uint64_t rid = runtime::next_resource_id();
  entries_[rid] = Entry{std::move(bytes), 0};
  restart_timer(rid);
  return rid;
}

std::expected<util::SharedBytes, std::string> HeldAnswers::use(std::uint64_t rid) {
  const auto it = entries_.find(rid);
  if (it == entries_.end()) {
    return std::unexpected("no held answer has the id " + std::to_string(rid) + " (closed, or unused for " +
                           std::to_string(held_for_.count()) + " ms)");
  }
  restart_timer(rid);
  return it->second.bytes;
}

bool HeldAnswers::release(std::uint64_t rid) {
  if (!entries_.contains(rid)) return false;
  drop(rid);
  return true;
}

void HeldAnswers::restart_timer(std::uint64_t rid) {
  Entry& entry = entries_.at(rid);
  // Without this the earlier timer would still fire and drop the entry too soon.
  if (entry.timer != 0) g_source_remove(entry.timer);
  entry.timer = runtime::run_after(held_for_, [this, rid] {
    entries_.at(rid).timer = 0;  // this source ends as it returns
    drop(rid);
  });
}

void HeldAnswers::drop(std::uint64_t rid) {
  const auto it = entries_.find(rid);
  if (it == entries_.end()) return;
  if (it->second.timer != 0) g_source_remove(it->second.timer);
  entries_.erase(it);
}

}  // namespace quillory::app
