// LinuxBiometric: the biometric prompt on this platform. There is no prompt
// behind it yet (a fingerprint reader through fprintd may come later behind
// the same interface), so it reports itself unavailable and never shows one.
#pragma once

#include "security/biometric.h"

namespace quillory::security {

class LinuxBiometric final : public BiometricAuthenticator {
 public:
  bool can_evaluate() noexcept override { return false; }

  // Fails with "Biometric authentication not available"; `reply` is released
  // unanswered.
  [[nodiscard]] std::expected<void, std::string> evaluate(const std::string& reason,
                                                          BiometricReplySender reply) override;
};

}  // namespace quillory::security
