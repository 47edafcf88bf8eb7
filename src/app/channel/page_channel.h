// PageChannel: the program's side of the page channel, the way command
// calls carry runs of bytes between the page and the program without
// turning them into JSON text. Calls without bytes take the script message
// handler instead (page_bridge.h).
//
// The life of a call
//
// 1. The page. The interface script (bridge.js) sends a call through the
//    channel when its arguments hold bytes (a Uint8Array or ArrayBuffer, or
//    a held answer: see 5) or it wants bytes back: to be handed to the page,
//    or to be held by the program ("hold").
//
// 2. The web process (web_extension.cpp, on the page process's main
//    thread) refuses, before copying anything, a call whose runs the
//    program would refuse for their number or size (commands::
//    byte_runs_refusal). It lends the program memory files (memfds):
//    - a run up to kCopiedRunLimit is copied into a memory file the module
//      keeps for runs and reuses, sealed against shrinking only, so the
//      program may map it too; the module leaves it alone until the reply
//      has come;
//    - a larger run is copied into a new memory file sealed against
//      writing, growing and shrinking, of which the module keeps nothing
//      once it is in the message;
//    - a held answer crosses as its number only, and takes no memory;
//    - for a byte answer in the page, one more memory file, kept and reused
//      for later answers, into which the program writes the answer; the
//      module reads it only once the reply has come.
//    All go in the user message kCallMessage (protocol.h): the parameters,
//    then one descriptor per run not held, in order, then the lent memory.
//
// 3. The program (this class, on the GTK thread) reads the message and
//    checks the call before anything is allocated: the launch secret and
//    the page's address (ChannelRoute::refusal, the same checks as every
//    call), the message's shape, and the runs' number and sizes against the
//    caps, at the sizes announced and again at their real sizes (a held
//    answer's own). The lent answer memory is checked (AnswerBuffer::lend:
//    a memfd that takes seals and is sealed neither against growing nor
//    writing) before anything touches it, the runs included. Then each run
//    is taken, before the command runs:
//    - from kept memory: copied through the kernel into a buffer of the
//      program's own; or, once the program keeps a mapping of that file
//      (made while idle, after the file, sealed against shrinking, carried
//      a run of at least kRunMappedFrom), read in place out of it by the
//      command, for commands that let go of their runs when done (the
//      command table's), and copied out of it for the rest (the shell's own
//      commands, which may keep a run past their answer, as a request keeps
//      its body);
//    - from a sealed file: mapped, read-only and exactly its size;
//    - a held answer: the program's own bytes, shared.
//    The descriptors are closed once the call has been handed on; what was
//    mapped stays mapped until the last holder of its bytes lets go (on any
//    thread). Buffers of the program's own are wiped when let go.
//
// 4. The command runs (ChannelRoute::call: on the GTK thread or the task
//    pool). A byte answer goes into the lent memory: the file grows to the
//    answer's size when it must and is sealed against shrinking, and the
//    answer is written straight into the program's mapping of it when one
//    is kept and long enough, else into a buffer of the program's that is
//    written into the file and wiped. A byte answer to hold goes into a
//    buffer of the program's own, kept in HeldAnswers under a fresh
//    resource id. The answer, {kReplyMessage: succeeded, the value's JSON
//    text or the error text, the byte answer's size, the held number},
//    waits until the command has let go of every run read in place
//    (RunsInPlace), since the page's process reuses that memory as soon as
//    it has the answer; then it is sent, on the GTK thread, exactly once.
//    Whatever throws on the way to or from the command answers the call
//    with an error instead. After a large answer (kRunMappedFrom or more)
//    the lent file is mapped while idle, for the next answers.
//
// 5. The web process copies a byte answer out of the lent memory into a
//    new Uint8Array of the page and calls the page back with the outcome.
//    Once idle it wipes the lent answer memory and the run memory and keeps
//    them for the next calls (at most two of each, none larger than
//    kCopiedRunLimit), or wipes and closes them. A held answer stays in the
//    program: the page names it as a run of a later call (a request body it
//    sends on) and closes it when done ("plugin:resources|close"); one left
//    goes kHeldAnswerLifetime after it was last named, and at most
//    kMaxHeldAnswers are held (the oldest goes first).
//
// The program keeps its mappings of the page process's memory files for
// kRunMappingLifetime after a file last came, at most kMaxRunMappings of
// each kind (runs, answers), and at most kMaxWaitingMappings files (each a
// descriptor) wait for the idle mapping; a file that comes while so many
// wait is not mapped. Used on the GTK thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/channel/held_answers.h"
#include "app/channel/shared_memory.h"
#include "commands/dispatcher.h"
#include "util/scratch_buffer.h"

namespace quillory::app {

// One call of the page channel, as it arrives. The descriptors stay the
// caller's. `held_runs` gives, per run, the number of a held answer that
// stands for it (its descriptor is then absent: `run_fds` holds the others
// in order), or 0. A byte answer (`want_bytes`) is written into the lent
// memory `answer_fd`, or, with `hold_answer`, held (no `answer_fd` then).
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

// Its answer: the JSON text of the value or the error text, and for a byte
// answer how many bytes it has (in the lent memory, or held under the
// number `held`).
struct ChannelResult {
  bool ok;
  std::string text;
  std::uint64_t answer_size;
  std::uint64_t held = 0;
};

// Where the channel hands a call it has read: the page bridge, which checks
// and routes the calls of both channels alike.
class ChannelRoute {
 public:
  virtual ~ChannelRoute() = default;
  // Why a call with `secret` must be refused, or nothing when it may run.
  virtual std::optional<std::string> refusal(const std::optional<std::string>& secret) const = 0;
  // Whether the command `name` lets go of its runs once it has answered, so
  // that they may be read in place.
  virtual bool lets_go_of_runs(std::string_view name) const = 0;
  // Runs the call; `reply` is called exactly once, on the GTK thread.
  virtual void call(std::string_view name, commands::Call call, commands::Responder reply) = 0;
};

class PageChannel {
 public:
  explicit PageChannel(ChannelRoute& route, std::chrono::milliseconds held_for = kHeldAnswerLifetime);
  ~PageChannel();
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

  // Serves the calls of the channel's module in `view`'s web process.
  void attach_view(WebKitWebView* view);

  // Checks and routes one call; `answer` is called exactly once, on the
  // GTK thread, and not before the call has let go of the runs it read in
  // place.
  using Answer = std::move_only_function<void(ChannelResult)>;
  void call(ChannelCall in, Answer answer);

  // Lets go of a held answer (its number is a resource id, closed like any
  // other); false when no answer is held under it.
  bool release_held(std::uint64_t number);

 private:
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  // Reads a call out of its message and routes it.
  void take_user_message(WebKitUserMessage* message, Answer answer);
  using AnswerOnce = std::function<void(ChannelResult)>;
  void route(ChannelCall in, const AnswerOnce& answer, RunsInPlace& in_place);
  // What a command's result answers: its value, beside its bytes in the
  // lent memory or held under a number.
  ChannelResult result_of(commands::Reply result, AnswerBuffer* answer_memory,
                          std::shared_ptr<util::ScratchBuffer> held_memory);

  ChannelRoute& route_;
  std::unique_ptr<HeldAnswers> held_;
  // Mappings of the memory the page's process keeps for its runs and answers.
  std::unique_ptr<RunMappings> run_mappings_;
};

}  // namespace quillory::app
