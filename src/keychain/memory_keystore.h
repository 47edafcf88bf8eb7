// MemoryKeystore: a Keystore held in process memory, for tests and for the
// development bridge. It behaves like the system store (replace on set,
// NotFound for missing items, the same entry checks) and adds what tests need:
// faults to inject (a locked store, denied access, a secret that is not text)
// and a count of the calls of each operation.
//
// Secrets are wiped when they are replaced, removed or the store dies.
// Every member is safe to call from several threads.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "keychain/keystore.h"

namespace quillory::keychain {

class MemoryKeystore final : public Keystore {
 public:
  enum class Operation { Get, Set, Remove };
  enum class Fault {
    Locked,  // "keychain is locked"
    Denied,  // "access denied"
  };
  static constexpr int kAlways = -1;

  MemoryKeystore() = default;
  ~MemoryKeystore() override;
  MemoryKeystore(const MemoryKeystore&) = delete;
  MemoryKeystore& operator=(const MemoryKeystore&) = delete;

  [[nodiscard]] std::expected<std::string, KeystoreError> get(std::string_view service,
                                                              std::string_view account) override;
  [[nodiscard]] std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                                     std::string_view secret) override;
  [[nodiscard]] std::expected<void, KeystoreError> remove(std::string_view service, std::string_view account) override;

  // Fault injection. A faulted call counts as a call, fails with the fault's
  // text as a Failure and leaves every item as it was. `times` is the number
  // of calls that fail, or kAlways until clear_faults(). A fault set for one
  // operation wins over one set for all operations.
  void fail_next(Fault fault, int times = 1);                // any operation
  void fail_next(Operation op, Fault fault, int times = 1);  // this operation only
  void fail_always(Fault fault) { fail_next(fault, kAlways); }
  void fail_always(Operation op, Fault fault) { fail_next(op, fault, kAlways); }
  void clear_faults();

  // Makes the item's secret read as something other than text: get fails with
  // a Failure until the item is stored again or removed. False when there is
  // no such item.
  bool make_non_text(std::string_view service, std::string_view account);

  // Direct access for test set-up and checks: neither counts as a call nor
  // meets an injected fault.
  void put(std::string_view service, std::string_view account, std::string_view secret);
  std::optional<std::string> peek(std::string_view service, std::string_view account) const;
  std::size_t size() const;

  // How many times each operation was called (faulted calls included).
  int calls(Operation op) const;
  void reset_calls();

  static std::string fault_message(Fault fault);

 private:
  struct Item {
    std::string secret;
    bool non_text = false;
  };
  struct FaultPlan {
    std::optional<Fault> fault;
    int remaining = 0;
  };
  using Key = std::pair<std::string, std::string>;

  // Counts the call and returns the fault it meets, if any. Needs mu_.
  std::optional<Fault> enter(Operation op);
  // Uses up one failing call of the plan; the fault when the call must fail.
  static std::optional<Fault> take(FaultPlan& plan);
  static void wipe_item(Item& item);

  mutable std::mutex mu_;
  std::map<Key, Item> items_;
  std::array<int, 3> calls_{};
  std::array<FaultPlan, 3> op_faults_{};
  FaultPlan any_fault_;
};

}  // namespace quillory::keychain
