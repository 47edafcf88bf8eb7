#include "app/channel/page_channel.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <algorithm>
#include <expected>
#include <memory>
#include <utility>

#include "app/channel/protocol.h"
#include "commands/json_args.h"
#include "runtime/main_loop.h"

namespace quillory::app {

PageChannel::PageChannel(ChannelRoute& route, std::chrono::milliseconds held_for)
    : route_(route), held_(std::make_unique<HeldAnswers>(held_for)), run_mappings_(std::make_unique<RunMappings>()) {}

PageChannel::~PageChannel() = default;

bool PageChannel::release_held(std::uint64_t number) { return held_->release(number); }

void PageChannel::attach_view(WebKitWebView* view) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), this);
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
  void answer(const ChannelResult& result) {
    if (std::exchange(answered_, true)) return;
    GVariant* params = g_variant_new(kReplyParameters, static_cast<gboolean>(result.ok), result.text.c_str(),
                                     static_cast<guint64>(result.answer_size), static_cast<guint64>(result.held));
    webkit_user_message_send_reply(message_, webkit_user_message_new(kReplyMessage, params));
  }

 private:
  WebKitUserMessage* message_;
  bool answered_ = false;
};

}  // namespace

void PageChannel::call(ChannelCall in, Answer given) {
  // Runs read in place stay the page's process's memory, which it reuses
  // once answered: the answer waits until the call has let go of them.
  // The call is answered once, by the command or, should anything on the
  // way to it throw, with the error instead.
  auto in_place = std::make_shared<RunsInPlace>();
  auto once = std::make_shared<Answer>(std::move(given));
  const AnswerOnce answer = [in_place, once](ChannelResult result) {
    if (!*once) return;
    in_place->then([given = std::exchange(*once, nullptr), result = std::move(result)]() mutable {
      given(std::move(result));
    });
  };
  const std::string name = in.name;
  try {
    route(std::move(in), answer, *in_place);
  } catch (...) {
    answer(ChannelResult{false, runtime::exception_text(name), 0});
  }
}

void PageChannel::route(ChannelCall in, const AnswerOnce& answer, RunsInPlace& in_place) {
  const auto fail = [&answer](std::string text) { answer(ChannelResult{false, std::move(text), 0}); };
  if (auto refused = route_.refusal(in.secret)) return fail(*refused);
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
  // A command that may keep a run past its answer (a request's body, sent
  // while the page goes on) gets copies.
  RunsInPlace* const read_in_place = route_.lets_go_of_runs(in.name) ? &in_place : nullptr;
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
  route_.call(in.name, std::move(call),
              [this, answer, answer_memory, held_memory, name = in.name](commands::Reply result) mutable {
                try {
                  answer(result_of(std::move(result), answer_memory.get(), std::move(held_memory)));
                } catch (...) {
                  answer(ChannelResult{false, runtime::exception_text(name), 0});
                }
              });
}

ChannelResult PageChannel::result_of(commands::Reply result, AnswerBuffer* answer_memory,
                                     std::shared_ptr<util::ScratchBuffer> held_memory) {
  if (!result) return ChannelResult{false, result.error(), 0};
  // The value that goes beside the bytes (null when they are the whole answer).
  std::string text = result->dump(-1, ' ', false, commands::Json::error_handler_t::replace);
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

gboolean PageChannel::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  if (std::string_view(webkit_user_message_get_name(message)) != kCallMessage) return FALSE;
  auto* channel = static_cast<PageChannel*>(self);
  auto reply = std::make_shared<ChannelReply>(message);
  try {
    channel->take_user_message(message, [reply](ChannelResult result) { reply->answer(result); });
  } catch (...) {
    reply->answer(ChannelResult{false, runtime::exception_text(webkit_user_message_get_name(message)), 0});
  }
  return TRUE;
}

void PageChannel::take_user_message(WebKitUserMessage* message, Answer answer) {
  GVariant* params = webkit_user_message_get_parameters(message);
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE(kCallParameters))) {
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
  this->call(std::move(call), std::move(answer));
}

}  // namespace quillory::app
