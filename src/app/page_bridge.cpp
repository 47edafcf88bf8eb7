#include "app/page_bridge.h"

#include <expected>
#include <memory>
#include <optional>

#include <openssl/crypto.h>

#include "app/grants.h"
#include "app/main_thread.h"
#include "crypto/random.h"
#include "util/hex.h"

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

  void answer(const Reply& result) {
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
};

// A text property: its text, nothing when absent (undefined), or an error
// when it holds anything but text.
std::expected<std::optional<std::string>, std::string> property_text(JSCValue* object, const char* name) {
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

}  // namespace

std::string PageBridge::new_secret() {
  return util::hex_encode(crypto::random_array<32>());
}

bool PageBridge::is_own_page(std::string_view uri) const {
  return uri.size() > page_origin_.size() && uri.starts_with(page_origin_) && uri[page_origin_.size()] == '/';
}

void PageBridge::call(std::string_view name, std::string args_json, PluginReply reply) {
  if (name.starts_with(kPluginPrefix)) {
    plugins_.call(name, args_json, std::move(reply));
    return;
  }
  // The dispatcher may answer from a task-pool thread: carry the answer to
  // the GTK thread. The reply travels inside the closure, so it is never
  // destroyed on the pool thread either.
  auto shared = std::make_shared<PluginReply>(std::move(reply));
  const bool known = dispatcher_.dispatch(name, std::move(args_json), [shared](Reply result) mutable {
    run_on_main([shared = std::move(shared), result = std::move(result)]() mutable { (*shared)(std::move(result)); });
  });
  if (!known) (*shared)(std::unexpected("command " + std::string(name) + " not found"));
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  auto page_reply = std::make_shared<PageReply>(reply, jsc_value_get_context(value));
  PluginReply answer = [page_reply](Reply result) { page_reply->answer(result); };
  if (!bridge->is_own_page(bridge->current_uri_())) {
    answer(std::unexpected("commands can only be called from the program's own pages"));
    return TRUE;
  }
  if (!jsc_value_is_object(value)) {
    answer(std::unexpected("a command call must be an object {cmd, args}"));
    return TRUE;
  }
  const auto secret = property_text(value, "secret");
  const std::string& expected = bridge->secret_;
  if (!secret || !*secret || (*secret)->size() != expected.size() ||
      CRYPTO_memcmp((*secret)->data(), expected.data(), expected.size()) != 0) {
    answer(std::unexpected("commands can only be called from the program's own pages"));
    return TRUE;
  }
  auto name = property_text(value, "cmd");
  auto args = property_text(value, "args");
  if (!name || !*name || (*name)->empty()) {
    answer(std::unexpected("a command call must name its command"));
    return TRUE;
  }
  if (!args) {
    answer(std::unexpected(args.error()));
    return TRUE;
  }
  bridge->call(**name, args->value_or("{}"), std::move(answer));
  return TRUE;
}

void PageBridge::attach(WebKitUserContentManager* manager) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandlerName, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandlerName;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
}

}  // namespace quillory::app
