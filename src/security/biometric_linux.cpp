#include "security/biometric_linux.h"

namespace quillory::security {

std::expected<void, std::string> LinuxBiometric::evaluate(const std::string& /*reason*/,
                                                          BiometricReplySender /*reply*/) {
  return std::unexpected(std::string(kBiometricNotAvailable));
}

}  // namespace quillory::security
