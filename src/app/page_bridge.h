// PageBridge: the command calls of the page, and where they go.
//
// The page's invoke() posts {cmd, args} (args: the arguments object as JSON
// text) to the script message handler "quillory", registered with reply so
// that the page gets a promise. A call that carries runs of bytes, or wants
// its answer as bytes, comes instead through the page channel
// (channel/page_channel.h, which tells the life of such a call), which
// hands it here once it has read it. Names beginning with "plugin:" go to
// the shell's own commands (grants checked there); every other name goes to
// the command table's dispatcher; a name that is neither is answered
// "command <name> not found". The answer reaches the page as {ok: value} or
// {err: text}, which the page's invoke() turns into a resolved value or a
// rejection with the bare text.
//
// Calls are accepted only while the window shows a page of the program's own
// scheme, and only with this launch's random secret, which the interface
// script (injected into the program's own pages only) sends with
// every call. The address check alone is not enough: the view reports the
// address of a navigation as soon as it starts, while the old page's
// scripts still run, and frames of other sites share the message handler.
// A call without the secret is answered with an error and runs nothing, on
// either channel. Answers from task-pool threads are carried to the GTK
// thread before they touch WebKit.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/channel/held_answers.h"
#include "app/channel/page_channel.h"
#include "app/plugin_host.h"
#include "commands/dispatcher.h"

namespace quillory::app {

inline constexpr const char* kMessageHandlerName = "quillory";

class PageBridge final : public ChannelRoute {
 public:
  PageBridge(commands::Dispatcher& dispatcher, const PluginHost& plugins, std::string page_origin,
             std::function<std::string()> current_uri, std::chrono::milliseconds held_for = kHeldAnswerLifetime);
  ~PageBridge() override;
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Registers the message handler on `manager` and serves it.
  void attach(WebKitUserContentManager* manager);
  // The page channel, whose calls come here once read (`held_for`: how long
  // it holds an answer the page no longer names).
  PageChannel& channel() { return *channel_; }

  // Routes one call; `reply` is called exactly once, on the GTK thread.
  void call(std::string_view name, commands::Call call, PluginReply reply) override;
  // Why a call must be refused (not from our own page, no or a wrong
  // secret), or nothing when it may run.
  std::optional<std::string> refusal(const std::optional<std::string>& secret) const override;
  // Whether a command lets go of its byte runs once it has answered: the
  // command table's commands do, the shell's own may keep a request's body.
  bool lets_go_of_runs(std::string_view name) const override;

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
  std::unique_ptr<PageChannel> channel_;

  static std::string new_secret();
};

}  // namespace quillory::app
