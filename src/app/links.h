// Opening addresses from the page in the desktop's default application.
//
// Only web (http, https), mail (mailto) and telephone (tel) addresses are
// handed on, through the Opener (xdg-open with the address as its one
// argument); anything else (file:, javascript:, other programs' schemes) is
// refused with "only web, mail and telephone addresses can be opened: ...".
// Serves "plugin:shell|open" {path} and the window's links with target
// "_blank".
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/plugin_host.h"
#include "platform/opener.h"

namespace quillory::app {

bool is_openable_link(std::string_view address);

class LinkOpener {
 public:
  explicit LinkOpener(platform::Opener& opener) : opener_(opener) {}

  [[nodiscard]] std::expected<void, std::string> open(const std::string& address);
  void register_commands(PluginHost& host);

 private:
  platform::Opener& opener_;
};

}  // namespace quillory::app
