#include "app/page_bridge.h"

#include <expected>
#include <memory>
#include <optional>

#include "app/grants.h"
#include "crypto/random.h"
#include "memory/constant_time.h"
#include "runtime/main_loop.h"
#include "util/hex.h"
#include "util/result.h"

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
      channel_(std::make_unique<PageChannel>(*this, held_for)) {}

PageBridge::~PageBridge() = default;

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
    runtime::run_on_main(
        [shared = std::move(shared), result = std::move(result)]() mutable { (*shared)(std::move(result)); });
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
    page_reply->answer(std::unexpected(runtime::exception_text(call->name)));
  }
  return TRUE;
}

bool PageBridge::lets_go_of_runs(std::string_view name) const {
  // The shell's own commands may keep a run past their answer (a request's
  // body, sent while the page goes on).
  return !name.starts_with(kPluginPrefix);
}

std::optional<std::string> PageBridge::refusal(const std::optional<std::string>& secret) const {
  // The same text for every refusal: a caller learns nothing about which check failed.
  const std::string refused = "commands can only be called from the program's own pages";
  if (!is_own_page(current_uri_())) return refused;
  if (!secret || !same_text(*secret, secret_)) return refused;
  return std::nullopt;
}

void PageBridge::attach(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
}

}  // namespace quillory::app
