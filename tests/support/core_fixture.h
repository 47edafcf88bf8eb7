// A CommandContext over test doubles (in-memory keystore, fake biometric,
// recording opener) whose resolver answers a data folder in a fresh
// temporary folder, for command-level tests.
#pragma once

#include <iostream>
#include <memory>
#include <ostream>
#include <string_view>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "keychain/memory_keystore.h"
#include "platform/opener.h"
#include "security/biometric_fake.h"
#include "security/identity.h"
#include "security/keys.h"
#include "secure_transfer/transfer_state.h"
#include "support/temp_home.h"

namespace quillory::testing {

struct CoreFixture {
  CoreFixture() : CoreFixture(std::make_shared<platform::SystemClock>(), std::cerr) {}
  // The clock and the transfer audit echo chosen by the test.
  CoreFixture(std::shared_ptr<const platform::Clock> clock, std::ostream& audit_echo)
      : clock(std::move(clock)), transfer(app_paths, *this->clock, audit_echo) {}

  TempHome home;
  paths::FixedAppPathsResolver app_paths = home.resolver();
  std::shared_ptr<const platform::Clock> clock;
  commands::AppState state;
  keychain::MemoryKeystore keystore;
  security::KeyCache keys{keystore, app_paths};
  security::SigningKeySlot signing_key;
  security::FakeBiometric biometric;
  platform::RecordingOpener opener;
  secure_transfer::TransferState transfer;
  commands::CommandContext ctx{state, keystore, keys, signing_key, biometric, opener, transfer, app_paths, *clock};

  // The data folder's layout, as the commands see it.
  paths::AppPaths paths() const { return home.paths(); }

  // Runs a command of the real table on this thread, whatever its kind.
  commands::Reply call(std::string_view name, std::string_view args_json = "{}") {
    return call(name, commands::Call{std::string(args_json), {}, {}});
  }
  // The same, as a host hands a call over: with byte runs, or wanting bytes.
  commands::Reply call(std::string_view name, const commands::Call& call) {
    for (const commands::Command& c : commands::command_table()) {
      if (c.name == name) return commands::run_command(c, ctx, call);
    }
    return std::unexpected("no such command in the table: " + std::string(name));
  }
};

}  // namespace quillory::testing
