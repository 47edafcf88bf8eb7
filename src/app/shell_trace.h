// ShellTrace: observations of the shell (window shown, page loaded, event
// sent, focus requested) for a test driver. The program's normal run uses
// NullTrace, which drops them. Called on the GTK thread only.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace quillory::app {

class ShellTrace {
 public:
  virtual ~ShellTrace() = default;
  virtual void note(std::string_view kind, nlohmann::ordered_json fields) = 0;
};

class NullTrace final : public ShellTrace {
 public:
  void note(std::string_view, nlohmann::ordered_json) override {}
};

}  // namespace quillory::app
