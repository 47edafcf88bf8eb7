// PageBridge: the command-call channels between the page and the program.
//
// The page's invoke() posts {cmd, args} (args: the arguments object as JSON
// text) to the script message handler "quillory", registered with reply so
// that the page gets a promise. A call that carries runs of bytes, or wants
// its answer as bytes, comes instead as the user message "quillory.call"
// from the page channel module in the web process (web_extension/), with
// each run as a sealed memory file; its answer goes back the same way, or
// stays in the program: a byte answer the page asked to have held is kept
// under a number, which the page names in a later call as one of its runs
// (the body of a request it sends on), so large bytes the page only passes
// along never enter it. The page closes a held answer when done with it (its
// number is a resource id); one left is dropped a while after it was last
// named, and the oldest goes when too many are held. Names beginning with "plugin:" go to the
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

#include "app/held_answers.h"
#include "app/plugin_host.h"
#include "app/shared_memory.h"
#include "app/shell_trace.h"
#include "commands/dispatcher.h"
#include "util/scratch_buffer.h"

namespace quillory::app {

inline constexpr const char* kMessageHandlerName = "quillory";
// The user message of the page channel (web_extension/page_channel.cpp).
inline constexpr std::string_view kChannelMessageName = "quillory.call";

class PageBridge {
 public:
  PageBridge(commands::Dispatcher& dispatcher, const PluginHost& plugins, std::string page_origin,
             std::function<std::string()> current_uri, std::chrono::milliseconds held_for = kHeldAnswerLifetime);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Registers the message handler on `manager` and serves it.
  void attach(WebKitUserContentManager* manager);
  // Serves the page channel's calls that reach `view`.
  void attach_view(WebKitWebView* view);

  // Routes one call; `reply` is called exactly once, on the GTK thread.
  void call(std::string_view name, commands::Call call, PluginReply reply);

  // One call of the page channel, as it arrives. The descriptors stay the
  // caller's: the byte runs are copied, read in place or mapped, and a byte
  // answer is written into the memory file the page lends for it
  // (`answer_fd`, needed with `want_bytes`).
  // `held_runs` gives, per run, the number of a held answer that stands
  // for it (its descriptor is then absent: `run_fds` holds the others in
  // order), or 0. With `hold_answer` a byte answer is held, not written
  // into lent memory (no `answer_fd` then).
  struct ChannelCall {
    std::string name;
    std::string args_json;
    std::string secret;
    bool want_bytes = false;
    std::vector<std::uint64_t> run_sizes;
    std::vector<int> run_fds;
    int answer_fd = -1;
    bool hold_answer = false;
    std::vector<std::uint64_t> held_runs = {};
  };
  // Its answer: the JSON text of the value or the error text, and for a
  // byte answer how many bytes it has (in the lent memory, or held under
  // the number `held`).
  struct ChannelResult {
    bool ok;
    std::string text;
    std::uint64_t answer_size;
    std::uint64_t held = 0;
  };
  using ChannelAnswer = std::move_only_function<void(ChannelResult)>;
  // Checks and routes a page-channel call; `answer` is called exactly once,
  // on the GTK thread, and not before the call has let go of the runs it
  // read in place (the page's process reuses their memory once answered).
  void channel_call(ChannelCall call, ChannelAnswer answer);

  // Whether `uri` is a page of the program's own scheme.
  bool is_own_page(std::string_view uri) const;

  // Lets go of a held answer (its number is a resource id, closed like any
  // other); false when no answer is held under it.
  bool release_held(std::uint64_t number);

  // The secret the interface script must send with every call.
  const std::string& secret() const { return secret_; }

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  // Reads a page-channel call out of its message and routes it.
  void take_user_message(WebKitUserMessage* message, ChannelAnswer answer);
  // Why a call must be refused (not from our own page, no or a wrong
  // secret), or nothing when it may run.
  std::optional<std::string> refusal(const std::optional<std::string>& secret) const;
  // The checks and routing of channel_call(); `answer` answers once.
  using AnswerOnce = std::function<void(ChannelResult)>;
  void route_channel_call(ChannelCall in, const AnswerOnce& answer, RunsInPlace& in_place);
  // What a command's result answers: its value, beside its bytes in the
  // lent memory or held under a number.
  ChannelResult channel_result(Reply result, AnswerBuffer* answer_memory,
                               std::shared_ptr<util::ScratchBuffer> held_memory);

  commands::Dispatcher& dispatcher_;
  const PluginHost& plugins_;
  std::string page_origin_;
  std::function<std::string()> current_uri_;
  std::string secret_;
  std::unique_ptr<HeldAnswers> held_;
  // Mappings of the memory the page's process keeps for the runs it sends.
  std::unique_ptr<RunMappings> run_mappings_;

  static std::string new_secret();
};

}  // namespace quillory::app
