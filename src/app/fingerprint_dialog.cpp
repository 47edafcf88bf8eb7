/*
 * Shows a modal GTK dialog for a fingerprint prompt and tells the requester, at most once, how the
 * prompt was dismissed. open() puts the request into a DialogState shared by the returned handle
 * and the dialog's signal handlers, then has the dialog built on the main thread. Cancel, loss of
 * the parent window and destruction of the handle can each end a prompt, and the first to set
 * `ended` decides what is reported. The parent window and the trace sit in one Window record
 * shared by the prompts.
 */
#include "app/fingerprint_dialog.h"

#include <functional>
#include <string>
#include <utility>

#include "runtime/main_loop.h"
#include "util/utf8.h"

namespace quillory::app {

using security::BiometricDismissal;

// Held by shared pointer, so a prompt still open keeps it alive after FingerprintDialogs is gone.
// GObject stores the address of `parent`, so the record must not be copied or moved while a window
// is attached.
struct FingerprintDialogs::Window {
  GtkWindow* parent = nullptr;  // a weak pointer: GObject clears it when the window goes
  ShellTrace* trace = nullptr;

  ~Window() {
    // Without this, GObject would later write null into freed memory.
    if (parent != nullptr) g_object_remove_weak_pointer(G_OBJECT(parent), reinterpret_cast<gpointer*>(&parent));
  }
  void note(nlohmann::ordered_json fields) const {
    if (trace != nullptr) trace->note("biometric-dialog", std::move(fields));
  }
};

namespace {

constexpr const char* kTitle = "Fingerprint";
constexpr const char* kIcon = "auth-fingerprint-symbolic";

// One dialog, shared by the handle the biometric layer holds and the GTK
// signal handlers. Touched on the GTK thread only.
struct DialogState {
  std::shared_ptr<FingerprintDialogs::Window> window;
  std::function<void(BiometricDismissal)> dismissed;
  std::string reason;
  std::string hint;
  GtkWidget* dialog = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* cancel = nullptr;
  bool ended = false;  // dismissed by the person, or closed by the program

  // The person's side ended the prompt: tell the biometric layer, once.
  void dismiss(BiometricDismissal why) {
    if (ended) return;
    // Set before the callback, so a second call during teardown returns at once: after Cancel,
    // destroying the dialog runs on_destroy, whose WindowClosed is then ignored.
    ended = true;
    window->note({{"event", "closed"}, {"by", why == BiometricDismissal::Cancelled ? "cancel" : "window"}});
    if (dismissed) dismissed(why);
  }
  void destroy() {
    // The pointer is emptied before the widget is destroyed, so a repeated or nested call finds
    // nothing left to destroy.
    if (GtkWidget* d = std::exchange(dialog, nullptr)) gtk_widget_destroy(d);
  }
};
using StatePtr = std::shared_ptr<DialogState>;

// Signal handlers get a heap copy of the shared pointer, freed with the handler.
gpointer hold(const StatePtr& state) { return new StatePtr(state); }
void release(gpointer data, GClosure*) { delete static_cast<StatePtr*>(data); }
DialogState& state_of(gpointer data) { return **static_cast<StatePtr*>(data); }

void on_response(GtkDialog*, gint, gpointer data) {
  // Cancel, Escape and the close button all arrive here.
  DialogState& state = state_of(data);
  // Must come before destroy(): that runs on_destroy, which would otherwise report WindowClosed
  // first.
  state.dismiss(BiometricDismissal::Cancelled);
  state.destroy();
}

void on_destroy(GtkWidget*, gpointer data) {
  DialogState& state = state_of(data);
  // The widgets are going away; a status update still queued tests `status` and must find it null.
  state.dialog = nullptr;
  state.status = nullptr;
  state.cancel = nullptr;
  // Destroyed by nobody on the dialog's side: its window went away.
  state.dismiss(BiometricDismissal::WindowClosed);
}

gboolean on_map(GtkWidget* widget, GdkEvent*, gpointer data) {
  DialogState& state = state_of(data);
  nlohmann::ordered_json shown{{"event", "shown"},
                               {"title", gtk_window_get_title(GTK_WINDOW(widget))},
                               {"reason", state.reason},
                               {"hint", state.hint}};
  GdkWindow* gdk = state.cancel != nullptr ? gtk_widget_get_window(state.cancel) : nullptr;
  if (gdk != nullptr) {
    // The button draws into its dialog's window: its box is relative to that.
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    GtkAllocation box;
    gtk_widget_get_allocation(state.cancel, &box);
    // Centre of the button on the screen: with the window's origin at (100, 200) and a box at (20,
    // 150) of 80 by 30, this gives (160, 365).
    shown["cancel"] = {x + box.x + box.width / 2, y + box.y + box.height / 2};
  }
  state.window->note(std::move(shown));
  return FALSE;
}

GtkWidget* label(const std::string& text, bool bold) {
  GtkWidget* l = gtk_label_new(nullptr);
  if (bold) {
    // Escapes the caller's text, so a reason such as "A & B" is shown as written and not read as
    // markup.
    gchar* markup = g_markup_printf_escaped("<b>%s</b>", text.c_str());
    gtk_label_set_markup(GTK_LABEL(l), markup);
    g_free(markup);
  } else {
    gtk_label_set_text(GTK_LABEL(l), text.c_str());
  }
  gtk_label_set_line_wrap(GTK_LABEL(l), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(l), 40);
  gtk_label_set_justify(GTK_LABEL(l), GTK_JUSTIFY_CENTER);
  return l;
}

// Builds and shows the dialog over `parent`.
void build(const StatePtr& state, GtkWindow* parent) {
  GtkWidget* dialog = gtk_dialog_new();
  state->dialog = dialog;
  gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 360, -1);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
  gtk_container_set_border_width(GTK_CONTAINER(box), 18);
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kIcon)) {
    GtkWidget* icon = gtk_image_new_from_icon_name(kIcon, GTK_ICON_SIZE_DIALOG);
    gtk_image_set_pixel_size(GTK_IMAGE(icon), 48);
    gtk_box_pack_start(GTK_BOX(box), icon, FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(box), label(state->reason, true), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), label(state->hint, false), FALSE, FALSE, 0);
  state->status = label("", false);
  gtk_style_context_add_class(gtk_widget_get_style_context(state->status), "dim-label");
  gtk_box_pack_start(GTK_BOX(box), state->status, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), box, TRUE, TRUE, 0);

  state->cancel = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);

  // Each handler owns a share of the state, which therefore lives until the handlers are dropped,
  // even if the Dialog handle goes first. "map-event" is connected before the dialog is shown so
  // that its first mapping is reported.
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), hold(state), release, GConnectFlags{});
  g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_destroy), hold(state), release, GConnectFlags{});
  g_signal_connect_data(dialog, "map-event", G_CALLBACK(on_map), hold(state), release, GConnectFlags{});
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(state->cancel);
  gtk_window_present(GTK_WINDOW(dialog));
}

class Dialog final : public security::BiometricDialog {
 public:
  explicit Dialog(StatePtr state) : state_(std::move(state)) {}
  // The work may run after this object is gone, so it captures the state and not `this`. Setting
  // `ended` first keeps on_destroy from calling `dismissed` for a close the program asked for.
  ~Dialog() override {
    runtime::run_on_main([state = state_] {
      if (!state->ended) {
        state->ended = true;
        state->window->note({{"event", "closed"}, {"by", "program"}});
      }
      state->destroy();
    });
  }
  void show_status(const std::string& text) override {
    runtime::run_on_main([state = state_, text] {
      // Covers a prompt that has already ended and one that was never built.
      if (state->ended || state->status == nullptr) return;
      gtk_label_set_text(GTK_LABEL(state->status), text.c_str());
      state->window->note({{"event", "status"}, {"text", text}});
    });
  }

 private:
  StatePtr state_;
};

}  // namespace

FingerprintDialogs::FingerprintDialogs() : window_(std::make_shared<Window>()) {}

FingerprintDialogs::~FingerprintDialogs() = default;

void FingerprintDialogs::attach(GtkWindow* parent, ShellTrace& trace) {
  // Otherwise the old window, when destroyed, would clear the pointer that by then names the new
  // one.
  if (window_->parent != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(window_->parent), reinterpret_cast<gpointer*>(&window_->parent));
  }
  window_->parent = parent;
  window_->trace = &trace;
  if (parent != nullptr) g_object_add_weak_pointer(G_OBJECT(parent), reinterpret_cast<gpointer*>(&window_->parent));
}

std::unique_ptr<security::BiometricDialog> FingerprintDialogs::open(security::BiometricDialogRequest request) {
  auto state = std::make_shared<DialogState>();
  state->window = window_;
  state->dismissed = std::move(request.dismissed);
  // GTK takes UTF-8 only.
  state->reason = util::utf8_lossy(request.reason);
  state->hint = util::utf8_lossy(request.hint);
  runtime::run_on_main([state] {
    // Read on the main thread and not in open(), as the window can go in between. A hidden window
    // counts as closed.
    GtkWindow* parent = state->window->parent;
    if (parent == nullptr || !gtk_widget_get_visible(GTK_WIDGET(parent))) {
      state->dismiss(BiometricDismissal::WindowClosed);
      return;
    }
    build(state, parent);
  });
  // A handle is returned even when no dialog could be shown; its later calls then find `ended` set
  // and change nothing.
  return std::make_unique<Dialog>(std::move(state));
}

}  // namespace quillory::app
