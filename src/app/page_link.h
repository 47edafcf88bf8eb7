// PageLink: how the shell's facilities reach the page shown in the window:
// run a piece of script there (fire and forget) and tell which address is
// shown. The window implements it; tests may use their own.
#pragma once

#include <string>

namespace quillory::app {

class PageLink {
 public:
  virtual ~PageLink() = default;
  virtual void run_script(const std::string& script) = 0;
  virtual std::string current_uri() const = 0;
};

}  // namespace quillory::app
