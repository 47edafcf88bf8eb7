// PageBridge: the command-call channel between the page and the program.
//
// The page's invoke() posts {cmd, args} (args: the arguments object as JSON
// text) to the script message handler "quillory", registered with reply so
// that the page gets a promise. Names beginning with "plugin:" go to the
// shell's own commands (grants checked there); every other name goes to the
// command table's dispatcher; a name that is neither is answered "command
// <name> not found". The answer reaches the page as {ok: value} or {err:
// text}, which the page's invoke() turns into a resolved value or a
// rejection with the bare text.
//
// Calls are accepted only while the window shows a page of the program's own
// scheme, and only with this launch's random secret, which the interface
// script (injected into the program's own pages only) sends with
// every call. The address check alone is not enough: the view reports the
// address of a navigation as soon as it starts, while the old page's
// scripts still run, and frames of other sites share the message handler.
// A call without the secret is answered with an error and runs nothing. Answers from task-pool threads
// are carried to the GTK thread before they touch WebKit.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/plugin_host.h"
#include "app/shell_trace.h"
#include "commands/dispatcher.h"

namespace quillory::app {

inline constexpr const char* kMessageHandlerName = "quillory";

class PageBridge {
 public:
  PageBridge(commands::Dispatcher& dispatcher, const PluginHost& plugins, std::string page_origin,
             std::function<std::string()> current_uri)
      : dispatcher_(dispatcher),
        plugins_(plugins),
        page_origin_(std::move(page_origin)),
        current_uri_(std::move(current_uri)),
        secret_(new_secret()) {}

  // Registers the message handler on `manager` and serves it.
  void attach(WebKitUserContentManager* manager);

  // Routes one call; `reply` is called exactly once, on the GTK thread.
  void call(std::string_view name, std::string args_json, PluginReply reply);

  // Whether `uri` is a page of the program's own scheme.
  bool is_own_page(std::string_view uri) const;

  // The secret the interface script must send with every call.
  const std::string& secret() const { return secret_; }

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);

  commands::Dispatcher& dispatcher_;
  const PluginHost& plugins_;
  std::string page_origin_;
  std::function<std::string()> current_uri_;
  std::string secret_;

  static std::string new_secret();
};

}  // namespace quillory::app
