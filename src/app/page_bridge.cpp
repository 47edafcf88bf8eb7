#include "app/page_bridge.h"

#include <algorithm>
#include <expected>
#include <memory>
#include <optional>

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <vector>

#include "app/grants.h"
#include "app/held_answers.h"
#include "app/main_thread.h"
#include "app/shared_memory.h"
#include "commands/json_args.h"
#include "crypto/random.h"
#include "memory/constant_time.h"
#include "util/hex.h"
#include "util/result.h"
#include "util/scratch_buffer.h"

namespace quillory::app {
namespace {

// Owns the WebKit reply of one call until it is answered; answering or
// dropping it happens on the GTK thread only.
class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  ~PageReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  // Answers the call; a second answer is dropped.
  void answer(const Reply& result) {
    if (std::exchange(answered_, true)) return;
    const Json envelope = result ? Json{{"ok", *result}} : Json{{"err", result.error()}};
    const std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_from_json(context_, text.c_str());
    if (value == nullptr) {
      webkit_script_message_reply_return_error_message(reply_, "the answer could not be read");
      return;
    }
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

// A text property: its text, nothing when absent (undefined), or an error
// when it holds anything but text.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> property_text(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  if (value == nullptr) return std::optional<std::string>();
  std::expected<std::optional<std::string>, std::string> out = std::optional<std::string>();
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    out = std::optional<std::string>(text);
    g_free(text);
  } else if (!jsc_value_is_undefined(value)) {
    out = std::unexpected(std::string("the ") + name + " of a command call must be text");
  }
  g_object_unref(value);
  return out;
}

// The command a script message names, and its arguments as JSON text.
struct ScriptCall {
  std::string name;
  std::string args_json;
};

[[nodiscard]] std::expected<ScriptCall, std::string> read_script_call(JSCValue* value) {
  auto name = property_text(value, "cmd");
  if (!name || !*name || (*name)->empty()) return std::unexpected("a command call must name its command");
  const std::optional<std::string> args = TRY(property_text(value, "args"));
  return ScriptCall{std::move(**name), args.value_or("{}")};
}

// The text a call is answered with when its handling threw: no exception
// may leave a signal handler of GTK or WebKit (it would end the program).
std::string exception_text(std::string_view name) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "there was not enough memory to carry out " + std::string(name);
  } catch (const std::exception& e) {
    return std::string(name) + " failed: " + e.what();
  } catch (...) {
    return std::string(name) + " failed";
  }
}

bool same_text(std::string_view a, std::string_view b) {
  return memory::constant_time_equal(std::span(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()),
                                     std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

}  // namespace

PageBridge::PageBridge(commands::Dispatcher& dispatcher, const PluginHost& plugins, std::string page_origin,
                       std::function<std::string()> current_uri, std::chrono::milliseconds held_for)
    : dispatcher_(dispatcher),
      plugins_(plugins),
      page_origin_(std::move(page_origin)),
      current_uri_(std::move(current_uri)),
      secret_(new_secret()),
      held_(std::make_unique<HeldAnswers>(held_for)),
      run_mappings_(std::make_unique<RunMappings>()) {}

PageBridge::~PageBridge() = default;

bool PageBridge::release_held(std::uint64_t number) { return held_->release(number); }

std::string PageBridge::new_secret() {
  return util::hex_encode(crypto::random_array<32>());
}

bool PageBridge::is_own_page(std::string_view uri) const {
  return uri.size() > page_origin_.size() && uri.starts_with(page_origin_) && uri[page_origin_.size()] == '/';
}

void PageBridge::call(std::string_view name, commands::Call call, PluginReply reply) {
  if (name.starts_with(kPluginPrefix)) {
    if (call.answer_bytes) {
      reply(std::unexpected("the shell's own commands answer no bytes: " + std::string(name)));
      return;
    }
    plugins_.call(name, call.args_json, call.attachments, std::move(reply));
    return;
  }
  // The dispatcher may answer from a task-pool thread: carry the answer to
  // the GTK thread. The reply travels inside the closure, so it is never
  // destroyed on the pool thread either.
  auto shared = std::make_shared<PluginReply>(std::move(reply));
  const bool known = dispatcher_.dispatch(name, std::move(call), [shared](Reply result) mutable {
    run_on_main([shared = std::move(shared), result = std::move(result)]() mutable { (*shared)(std::move(result)); });
  });
  if (!known) (*shared)(std::unexpected("command " + std::string(name) + " not found"));
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  auto page_reply = std::make_shared<PageReply>(reply, jsc_value_get_context(value));
  PluginReply answer = [page_reply](Reply result) { page_reply->answer(result); };
  // Only an object can carry the secret; anything else is refused with the rest.
  const auto secret = jsc_value_is_object(value) ? property_text(value, "secret")
                                                 : std::expected<std::optional<std::string>, std::string>();
  if (auto refused = bridge->refusal(secret ? *secret : std::nullopt)) {
    answer(std::unexpected(*refused));
    return TRUE;
  }
  auto call = read_script_call(value);
  if (!call) {
    answer(error_of(std::move(call)));
    return TRUE;
  }
  try {
    bridge->call(call->name, commands::Call{std::move(call->args_json), {}, {}}, std::move(answer));
  } catch (...) {
    page_reply->answer(std::unexpected(exception_text(call->name)));
  }
  return TRUE;
}

std::optional<std::string> PageBridge::refusal(const std::optional<std::string>& secret) const {
  // The same text for every refusal: a caller learns nothing about which check failed.
  const std::string refused = "commands can only be called from the program's own pages";
  if (!is_own_page(current_uri_())) return refused;
  if (!secret || !same_text(*secret, secret_)) return refused;
  return std::nullopt;
}

namespace {

// Owns the user message of one page-channel call until it is answered, on
// the GTK thread.
class ChannelReply {
 public:
  explicit ChannelReply(WebKitUserMessage* message) : message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {}
  ChannelReply(const ChannelReply&) = delete;
  ChannelReply& operator=(const ChannelReply&) = delete;
  ~ChannelReply() { g_object_unref(message_); }

  // Answers the call; a second answer is dropped.
  void answer(const PageBridge::ChannelResult& result) {
    if (std::exchange(answered_, true)) return;
    GVariant* params = g_variant_new("(bstt)", static_cast<gboolean>(result.ok), result.text.c_str(),
                                     static_cast<guint64>(result.answer_size), static_cast<guint64>(result.held));
    webkit_user_message_send_reply(message_, webkit_user_message_new("quillory.reply", params));
  }

 private:
  WebKitUserMessage* message_;
  bool answered_ = false;
};

}  // namespace

void PageBridge::channel_call(ChannelCall in, ChannelAnswer given) {
  // Runs read in place stay the page's process's memory, which it reuses
  // once answered: the answer waits until the call has let go of them.
  // The call is answered once, by the command or, should anything on the
  // way to it throw, with the error instead.
  auto in_place = std::make_shared<RunsInPlace>();
  auto once = std::make_shared<ChannelAnswer>(std::move(given));
  const AnswerOnce answer = [in_place, once](ChannelResult result) {
    if (!*once) return;
    in_place->then([given = std::exchange(*once, nullptr), result = std::move(result)]() mutable {
      given(std::move(result));
    });
  };
  const std::string name = in.name;
  try {
    route_channel_call(std::move(in), answer, *in_place);
  } catch (...) {
    answer(ChannelResult{false, exception_text(name), 0});
  }
}

void PageBridge::route_channel_call(ChannelCall in, const AnswerOnce& answer, RunsInPlace& in_place) {
  const auto fail = [&answer](std::string text) { answer(ChannelResult{false, std::move(text), 0}); };
  if (auto refused = refusal(in.secret)) return fail(*refused);
  if (in.name.empty()) return fail("a command call must name its command");
  if (in.held_runs.empty()) in.held_runs.assign(in.run_sizes.size(), 0);
  const auto by_memory = static_cast<std::size_t>(std::ranges::count(in.held_runs, 0));
  if (in.held_runs.size() != in.run_sizes.size() || in.run_fds.size() != by_memory ||
      (in.want_bytes && !in.hold_answer && in.answer_fd < 0) || (in.hold_answer && !in.want_bytes)) {
    return fail("a command call through the page channel is malformed");
  }
  if (auto too_much = commands::byte_runs_refusal(in.run_sizes)) return fail(*too_much);
  // The lent memory is checked before anything touches it, runs included.
  std::shared_ptr<AnswerBuffer> answer_memory;
  if (in.want_bytes && !in.hold_answer) {
    auto lent = AnswerBuffer::lend(in.answer_fd, run_mappings_->lend_for_answer(in.answer_fd));
    if (!lent) return fail(lent.error());
    answer_memory = std::move(*lent);
  }
  commands::Call call{std::move(in.args_json), {}, {}};
  // The shell's own commands may keep a run past their answer (a request's
  // body, sent while the page goes on): theirs are copied.
  RunsInPlace* const read_in_place = in.name.starts_with(kPluginPrefix) ? nullptr : &in_place;
  // A held answer's size is its own, not the one the page announces for
  // it: the runs are checked against the caps again at their real sizes.
  std::vector<std::uint64_t> real_sizes = in.run_sizes;
  for (std::size_t i = 0; i < in.run_sizes.size(); ++i) {
    if (in.held_runs[i] == 0) continue;
    auto held = held_->use(in.held_runs[i]);
    if (!held) return fail(held.error());
    real_sizes[i] = held->size();
  }
  if (auto too_much = commands::byte_runs_refusal(real_sizes)) return fail(*too_much);
  for (std::size_t i = 0, fd = 0; i < in.run_sizes.size(); ++i) {
    auto run = in.held_runs[i] != 0 ? held_->use(in.held_runs[i])
                                    : run_mappings_->take(in.run_fds[fd++], in.run_sizes[i], read_in_place);
    if (!run) return fail(run.error());
    call.attachments.push_back(std::move(*run));
  }
  if (answer_memory) {
    call.answer_bytes = [answer_memory](std::size_t n) { return answer_memory->allocate(n); };
  }
  // A held answer is made in a buffer of the program's own, kept once the command is done.
  std::shared_ptr<util::ScratchBuffer> held_memory;
  if (in.hold_answer) {
    held_memory = std::make_shared<util::ScratchBuffer>();
    call.answer_bytes = [held_memory](std::size_t n) -> std::expected<std::span<std::uint8_t>, std::string> {
      *held_memory = util::ScratchBuffer::take(n);
      return held_memory->span();
    };
  }
  this->call(in.name, std::move(call),
             [this, answer, answer_memory, held_memory, name = in.name](Reply result) mutable {
               try {
                 answer(channel_result(std::move(result), answer_memory.get(), std::move(held_memory)));
               } catch (...) {
                 answer(ChannelResult{false, exception_text(name), 0});
               }
             });
}

PageBridge::ChannelResult PageBridge::channel_result(Reply result, AnswerBuffer* answer_memory,
                                                     std::shared_ptr<util::ScratchBuffer> held_memory) {
  if (!result) return ChannelResult{false, result.error(), 0};
  // The value that goes beside the bytes (null when they are the whole answer).
  std::string text = result->dump(-1, ' ', false, Json::error_handler_t::replace);
  if (answer_memory != nullptr) {
    auto size = answer_memory->finish();
    if (!size) return ChannelResult{false, size.error(), 0};
    run_mappings_->answered(answer_memory->fd(), *size);
    return ChannelResult{true, std::move(text), *size};
  }
  if (held_memory) {
    const std::span<const std::uint8_t> bytes = held_memory->span();
    const std::uint64_t number = held_->keep(util::SharedBytes(std::move(held_memory), bytes));
    return ChannelResult{true, std::move(text), bytes.size(), number};
  }
  return ChannelResult{true, std::move(text), 0};
}

gboolean PageBridge::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  if (std::string_view(webkit_user_message_get_name(message)) != kChannelMessageName) return FALSE;
  auto* bridge = static_cast<PageBridge*>(self);
  auto reply = std::make_shared<ChannelReply>(message);
  try {
    bridge->take_user_message(message, [reply](ChannelResult result) { reply->answer(result); });
  } catch (...) {
    reply->answer(ChannelResult{false, exception_text(webkit_user_message_get_name(message)), 0});
  }
  return TRUE;
}

void PageBridge::take_user_message(WebKitUserMessage* message, ChannelAnswer answer) {
  GVariant* params = webkit_user_message_get_parameters(message);
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(sssbbatat)"))) {
    answer(ChannelResult{false, "a command call through the page channel is malformed", 0});
    return;
  }
  const char* name = nullptr;
  const char* args_json = nullptr;
  const char* secret = nullptr;
  gboolean want_bytes = FALSE;
  gboolean hold_answer = FALSE;
  GVariantIter* sizes = nullptr;
  GVariantIter* held_runs = nullptr;
  g_variant_get(params, "(&s&s&sbbatat)", &name, &args_json, &secret, &want_bytes, &hold_answer, &sizes, &held_runs);
  ChannelCall call{name, args_json, secret, want_bytes != FALSE, {}, {}, -1, hold_answer != FALSE};
  guint64 number = 0;
  // At most one more size than runs are allowed is read: a longer list is
  // refused without reading the rest or taking a descriptor.
  while (call.run_sizes.size() <= commands::kMaxByteRuns && g_variant_iter_next(sizes, "t", &number)) {
    call.run_sizes.push_back(number);
  }
  while (call.held_runs.size() <= commands::kMaxByteRuns && g_variant_iter_next(held_runs, "t", &number)) {
    call.held_runs.push_back(number);
  }
  g_variant_iter_free(sizes);
  g_variant_iter_free(held_runs);
  if (call.held_runs.size() != call.run_sizes.size()) {
    answer(ChannelResult{false, "a command call through the page channel is malformed", 0});
    return;
  }
  if (auto too_much = commands::byte_runs_refusal(call.run_sizes)) {
    answer(ChannelResult{false, *too_much, 0});
    return;
  }

  // One descriptor per byte run, then, for a byte answer, the memory the
  // page lends for it. They are ours to close once the call has used them.
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  const int fd_count = fds != nullptr ? g_unix_fd_list_get_length(fds) : 0;
  std::vector<int> owned;
  owned.reserve(static_cast<std::size_t>(fd_count));
  struct CloseAll {
    std::vector<int>& fds;
    ~CloseAll() {
      for (int fd : fds) ::close(fd);
    }
  } close_all{owned};
  for (int i = 0; i < fd_count; ++i) {
    const int fd = g_unix_fd_list_get(fds, i, nullptr);
    if (fd >= 0) owned.push_back(fd);
  }
  const auto by_memory = static_cast<std::size_t>(std::ranges::count(call.held_runs, 0));
  const bool lends = call.want_bytes && !call.hold_answer;
  const std::size_t expected = by_memory + (lends ? 1 : 0);
  if (owned.size() != static_cast<std::size_t>(fd_count) || owned.size() != expected) {
    answer(ChannelResult{false, "a command call through the page channel is malformed", 0});
    return;
  }
  call.run_fds.assign(owned.begin(), owned.begin() + static_cast<std::ptrdiff_t>(by_memory));
  if (lends) call.answer_fd = owned.back();
  channel_call(std::move(call), std::move(answer));
}

void PageBridge::attach_view(WebKitWebView* view) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), this);
}

void PageBridge::attach(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
}

}  // namespace quillory::app
