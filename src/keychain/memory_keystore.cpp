/*
 * Keeps secrets in a map under one mutex and can be told to fail on demand. The three store
 * operations lock, then pass through enter, which counts the call and may answer an injected
 * fault, and only then check their input and touch the map. The set-up and inspection methods take
 * the same lock but bypass enter, so they neither change the counts nor use up a fault.
 */
#include "keychain/memory_keystore.h"

#include "util/secret_bytes.h"
#include "util/result.h"

namespace quillory::keychain {

namespace {

// Depends on the enumerators counting up from 0; a new operation also needs a larger size for the
// arrays indexed with it.
std::size_t index_of(MemoryKeystore::Operation op) { return static_cast<std::size_t>(op); }

}  // namespace

MemoryKeystore::~MemoryKeystore() {
  for (auto& [key, item] : items_) wipe_item(item);
}

void MemoryKeystore::wipe_item(Item& item) { util::wipe(item.secret); }

std::string MemoryKeystore::fault_message(Fault fault) {
  switch (fault) {
    case Fault::Locked:
      return "keychain is locked";
    case Fault::Denied:
      return "access denied";
  }
  // Reached only for a value that is none of the enumerators.
  return "keychain failure";
}

// A fault planned for the operation returns first and leaves the general plan unspent. With one of
// each planned, the first get meets its own fault and the second get the general one.
std::optional<MemoryKeystore::Fault> MemoryKeystore::enter(Operation op) {
  ++calls_[index_of(op)];
  if (auto fault = take(op_faults_[index_of(op)])) return fault;
  return take(any_fault_);
}

// A plan of 2 goes to 1 on the first call and to 0 on the second, which clears it, so the third
// call passes. kAlways is never counted down. The fault is copied out first because clearing the
// plan erases it.
std::optional<MemoryKeystore::Fault> MemoryKeystore::take(FaultPlan& plan) {
  if (!plan.fault) return std::nullopt;
  Fault fault = *plan.fault;
  if (plan.remaining != kAlways && --plan.remaining <= 0) plan = FaultPlan{};
  return fault;
}

std::expected<std::string, KeystoreError> MemoryKeystore::get(std::string_view service,
                                                              std::string_view account) {
  std::lock_guard lock(mu_);
  // The fault comes before the name check, so a planned fault is reported and used up even when
  // the names are invalid.
  if (auto fault = enter(Operation::Get)) {
    return std::unexpected(KeystoreError{KeystoreError::Failure, fault_message(*fault)});
  }
  if (auto ok = validate_entry(service, account); !ok) {
    return std::unexpected(KeystoreError{KeystoreError::Failure, ok.error()});
  }
  auto it = items_.find(Key(service, account));
  if (it == items_.end()) {
    return std::unexpected(
        KeystoreError{KeystoreError::NotFound, std::string(kItemNotFoundMessage)});
  }
  if (it->second.non_text) {
    return std::unexpected(
        KeystoreError{KeystoreError::Failure, "keychain item does not hold text"});
  }
  return it->second.secret;
}

std::expected<void, std::string> MemoryKeystore::set(std::string_view service,
                                                     std::string_view account,
                                                     std::string_view secret) {
  std::lock_guard lock(mu_);
  if (auto fault = enter(Operation::Set)) return std::unexpected(fault_message(*fault));
  TRY(validate_entry(service, account));
  TRY(validate_secret(secret));
  // Indexing adds an empty item when the key is new, so both checks must come first or a refused
  // call would leave an item behind.
  Item& item = items_[Key(service, account)];
  // Wiped before the assignment, which may free the old buffer or overwrite only part of it.
  wipe_item(item);
  item.secret.assign(secret);
  item.non_text = false;
  return {};
}

std::expected<void, KeystoreError> MemoryKeystore::remove(std::string_view service,
                                                          std::string_view account) {
  std::lock_guard lock(mu_);
  if (auto fault = enter(Operation::Remove)) {
    return std::unexpected(KeystoreError{KeystoreError::Failure, fault_message(*fault)});
  }
  if (auto ok = validate_entry(service, account); !ok) {
    return std::unexpected(KeystoreError{KeystoreError::Failure, ok.error()});
  }
  auto it = items_.find(Key(service, account));
  if (it == items_.end()) {
    return std::unexpected(
        KeystoreError{KeystoreError::NotFound, std::string(kItemNotFoundMessage)});
  }
  // Must precede the erase, after which the secret's memory can no longer be reached.
  wipe_item(it->second);
  items_.erase(it);
  return {};
}

void MemoryKeystore::fail_next(Fault fault, int times) {
  std::lock_guard lock(mu_);
  // A new plan replaces the previous one rather than adding to it, and 0 cancels it.
  any_fault_ = times == 0 ? FaultPlan{} : FaultPlan{fault, times};
}

void MemoryKeystore::fail_next(Operation op, Fault fault, int times) {
  std::lock_guard lock(mu_);
  op_faults_[index_of(op)] = times == 0 ? FaultPlan{} : FaultPlan{fault, times};
}

void MemoryKeystore::clear_faults() {
  std::lock_guard lock(mu_);
  any_fault_ = {};
  op_faults_ = {};
}

// Only the flag changes: the secret stays stored and peek still returns it.
bool MemoryKeystore::make_non_text(std::string_view service, std::string_view account) {
  std::lock_guard lock(mu_);
  auto it = items_.find(Key(service, account));
  if (it == items_.end()) return false;
  it->second.non_text = true;
  return true;
}

// Names and secret are not validated, so this can store bytes that set refuses.
void MemoryKeystore::put(std::string_view service, std::string_view account,
                         std::string_view secret) {
  std::lock_guard lock(mu_);
  Item& item = items_[Key(service, account)];
  wipe_item(item);
  item.secret.assign(secret);
  item.non_text = false;
}

// Returns a copy that the store does not wipe; that copy is the caller's to handle.
std::optional<std::string> MemoryKeystore::peek(std::string_view service,
                                                std::string_view account) const {
  std::lock_guard lock(mu_);
  auto it = items_.find(Key(service, account));
  if (it == items_.end()) return std::nullopt;
  return it->second.secret;
}

std::size_t MemoryKeystore::size() const {
  std::lock_guard lock(mu_);
  return items_.size();
}

int MemoryKeystore::calls(Operation op) const {
  std::lock_guard lock(mu_);
  return calls_[index_of(op)];
}

// Planned faults stay in force; clear_faults removes those.
void MemoryKeystore::reset_calls() {
  std::lock_guard lock(mu_);
  calls_ = {};
}

}  // namespace quillory::keychain
