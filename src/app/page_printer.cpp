#include "app/page_printer.h"

#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <utility>

#include "app/channel/page_channel.h"

namespace quillory::app {
namespace {

// How long the print page may take to load, and then to show the stored
// profile (or the reason it cannot), before the print is given up.
constexpr guint kLoadLimitSeconds = 15;
// How often the page is looked at while it is not ready yet.
constexpr guint kReadyCheckMs = 100;

constexpr const char* kNotLoaded = "The print page did not load. Please try printing again.";
constexpr const char* kNotReady = "The print page did not show the stored profile in time. Please try printing again.";
constexpr const char* kStopped = "The print page stopped before it was printed. Please try again.";

bool is_print_page(std::string_view path) { return path == "/print" || path.starts_with("/print?"); }

// What the print page says of itself: {ready: true} once the stored profile
// is on it, {error: text} when it could not be read, null until then. Run in
// a script world of the program's own, which shares the page's document but
// none of its scripts' changes to it, so the page cannot answer in its
// place.
constexpr const char* kCheckWorld = "quillory-print-check";
constexpr const char* kStateScript = R"((() => {
  const page = document.querySelector(".print-container");
  if (page === null) return null;
  if (page.hasAttribute("data-print-error")) return { error: page.getAttribute("data-print-error") || "" };
  return page.hasAttribute("data-print-ready") ? { ready: true } : null;
})())";

// The printer of GTK's file backend, by the name it has in the test
// driver's (untranslated) locale.
constexpr const char* kFilePrinter = "Print to File";

}  // namespace

// One print: the offscreen view of the print page and its operation. It
// lives until the print has ended one way or another; the printer and the
// GTK callbacks each hold it.
struct PagePrinter::Job {
  PagePrinter* printer = nullptr;  // null once the printer is gone
  std::string uri;
  std::optional<std::filesystem::path> file;
  guint ready_limit_ms = 0;
  GtkWidget* offscreen = nullptr;
  WebKitWebView* view = nullptr;
  WebKitPrintOperation* operation = nullptr;
  GCancellable* checks = g_cancellable_new();  // the looks at the page under way
  guint load_timer = 0;
  guint ready_timer = 0;
  guint check_timer = 0;
  bool loaded = false;
  bool in_dialog = false;
  bool ended = false;
  // How a print that ended while its dialog was open ended: told once the
  // dialog has returned.
  std::optional<std::expected<void, std::string>> ended_in_dialog;
  std::string failure;  // the operation's "failed" error

  ~Job() { g_object_unref(checks); }

  // Ends the print (once): the view goes, and the printer hears the outcome.
  // While the print dialog is open both wait for it to return: the dialog's
  // own loop runs the main context's sources, and the person may still
  // press "Print" in it.
  void end(std::expected<void, std::string> outcome) {
    if (ended) return;
    ended = true;
    for (guint* timer : {&load_timer, &ready_timer, &check_timer}) {
      if (*timer != 0) g_source_remove(std::exchange(*timer, 0));
    }
    g_cancellable_cancel(checks);
    if (in_dialog) {
      ended_in_dialog = std::move(outcome);
      return;
    }
    release();
    if (printer != nullptr) printer->finish(std::move(outcome));
  }

  // The operation and the view are let go once the current signal (of
  // either) has returned; a signal that still comes finds the job ended.
  // Their handlers hold the job until then.
  void release() {
    struct Remains {
      GtkWidget* offscreen;
      WebKitPrintOperation* operation;
    };
    g_idle_add_once(
        [](gpointer data) {
          std::unique_ptr<Remains> remains(static_cast<Remains*>(data));
          if (remains->operation != nullptr) g_object_unref(remains->operation);
          if (remains->offscreen != nullptr) gtk_widget_destroy(remains->offscreen);
        },
        new Remains{std::exchange(offscreen, nullptr), std::exchange(operation, nullptr)});
    view = nullptr;
  }
};

namespace {

using JobRef = std::shared_ptr<PagePrinter::Job>;

// A strong reference handed to a GTK callback as its data.
gpointer hold(const JobRef& job) { return new JobRef(job); }
void let_go(gpointer data) { delete static_cast<JobRef*>(data); }
PagePrinter::Job& held(gpointer data) { return **static_cast<JobRef*>(data); }

void start_printing(const JobRef& job);
void look_at_page(const JobRef& job);

void on_page_state(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<JobRef> job(static_cast<JobRef*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  nlohmann::json state;
  if (value != nullptr) {
    if (jsc_value_is_object(value)) {
      gchar* json = jsc_value_to_json(value, 0);
      if (json != nullptr) state = nlohmann::json::parse(json, nullptr, false);
      g_free(json);
    }
    g_object_unref(value);
  }
  if (error != nullptr) g_error_free(error);
  if ((*job)->ended) return;
  if (state.is_object() && state.contains("error") && state["error"].is_string()) {
    std::string text = state["error"].get<std::string>();
    if (text.empty()) text = "The stored profile could not be read for printing.";
    return (*job)->end(std::unexpected(std::move(text)));
  }
  if (state.is_object() && state.value("ready", false)) {
    if ((*job)->ready_timer != 0) g_source_remove(std::exchange((*job)->ready_timer, 0));
    return start_printing(*job);
  }
  // Not yet (or the look failed, as while the page is replaced): again soon.
  (*job)->check_timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kReadyCheckMs,
      [](gpointer data) -> gboolean {
        held(data).check_timer = 0;
        look_at_page(*static_cast<JobRef*>(data));
        return G_SOURCE_REMOVE;
      },
      hold(*job), let_go);
}

void look_at_page(const JobRef& job) {
  webkit_web_view_evaluate_javascript(job->view, kStateScript, -1, kCheckWorld, nullptr, job->checks, on_page_state,
                                      hold(job));
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  PagePrinter::Job& job = held(data);
  if (event != WEBKIT_LOAD_FINISHED || job.loaded || job.ended) return;
  job.loaded = true;
  if (job.load_timer != 0) g_source_remove(std::exchange(job.load_timer, 0));
  // The wait for the page to show the profile has a limit of its own,
  // which nothing in the page can lift.
  job.ready_timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, job.ready_limit_ms,
      [](gpointer data) -> gboolean {
        PagePrinter::Job& late = held(data);
        late.ready_timer = 0;
        late.end(std::unexpected(std::string(kNotReady)));
        return G_SOURCE_REMOVE;
      },
      hold(*static_cast<JobRef*>(data)), let_go);
  look_at_page(*static_cast<JobRef*>(data));
}

void on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  PagePrinter::Job& job = held(data);
  job.end(std::unexpected(std::string(kNotLoaded) + " (" + error->message + ")"));
}

// The print view shows the print page only: no other address, no window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == held(data).uri) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The page's own "Print" button: the shell prints this page anyway.
gboolean on_page_print(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

// Camera, location, notifications and the like: refused, as in the window.
gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  webkit_permission_request_deny(request);
  if (PagePrinter* printer = held(data).printer) printer->note_refused(request);
  return TRUE;
}

void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  held(data).end(std::unexpected(std::string(kStopped)));
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  held(data).failure = error != nullptr ? error->message : "the printing failed";
}

void on_print_finished(WebKitPrintOperation*, gpointer data) {
  PagePrinter::Job& job = held(data);
  if (job.failure.empty()) job.end({});
  else job.end(std::unexpected("The pages could not be printed: " + job.failure));
}

GtkPageSetup* a4_setup() {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_paper_size_free(a4);
  return setup;
}

// Prints the view's main frame with `settings` on `setup`; "finished" (or
// the end of the view) ends the job.
void print_view(const JobRef& job, GtkPrintSettings* settings, GtkPageSetup* setup) {
  job->operation = webkit_print_operation_new(job->view);
  webkit_print_operation_set_page_setup(job->operation, setup);
  webkit_print_operation_set_print_settings(job->operation, settings);
  g_signal_connect_data(job->operation, "failed", G_CALLBACK(on_print_failed), hold(job),
                        [](gpointer data, GClosure*) { let_go(data); }, GConnectFlags(0));
  g_signal_connect_data(job->operation, "finished", G_CALLBACK(on_print_finished), hold(job),
                        [](gpointer data, GClosure*) { let_go(data); }, GConnectFlags(0));
  webkit_print_operation_print(job->operation);
}

// Tells the person why what they asked to print was not printed, when the
// page that asked is gone with the print page (they share a process): a
// message over the window, closed by its button.
void tell_not_printed(GtkWindow* parent, const std::string& why) {
  GtkWidget* message = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                              GTK_BUTTONS_CLOSE, "%s", why.c_str());
  gtk_window_set_title(GTK_WINDOW(message), "Quillory");
  g_signal_connect(message, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(message);
}

// The print dialog, in a loop of its own until it closes. Nothing of the
// view is printed before it has returned, and only from a view that is
// still there: the web process may end while the dialog is open (then the
// job ends, and its view and outcome wait for the dialog).
void run_print_dialog(const JobRef& job) {
  GtkWindow* parent = job->printer != nullptr ? job->printer->parent_window() : nullptr;
  GtkWidget* widget = gtk_print_unix_dialog_new(nullptr, parent);
  auto* dialog = GTK_PRINT_UNIX_DIALOG(widget);
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                                                GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                                                GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                                GTK_PRINT_CAPABILITY_SCALE));
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  GtkPageSetup* a4 = a4_setup();
  gtk_print_unix_dialog_set_page_setup(dialog, a4);
  g_object_unref(a4);

  job->in_dialog = true;
  const bool print = gtk_dialog_run(GTK_DIALOG(widget)) == GTK_RESPONSE_OK;
  job->in_dialog = false;
  GtkPrintSettings* settings = print ? gtk_print_unix_dialog_get_settings(dialog) : nullptr;
  GtkPageSetup* setup = print ? GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(dialog))) : nullptr;
  gtk_widget_destroy(widget);

  if (job->ended_in_dialog) {
    std::expected<void, std::string> outcome = std::move(*job->ended_in_dialog);
    job->ended_in_dialog.reset();
    if (print && !outcome && job->printer != nullptr) tell_not_printed(parent, outcome.error());
    job->release();
    if (job->printer != nullptr) job->printer->finish(std::move(outcome));
  } else if (!print) {
    job->end({});
  } else {
    print_view(job, settings, setup);
  }
  if (settings != nullptr) g_object_unref(settings);
  if (setup != nullptr) g_object_unref(setup);
}

void start_printing(const JobRef& job) {
  if (!job->file) return run_print_dialog(job);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, kFilePrinter);
  gchar* uri = g_filename_to_uri(job->file->c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  g_free(uri);
  GtkPageSetup* setup = a4_setup();
  print_view(job, settings, setup);
  g_object_unref(setup);
  g_object_unref(settings);
}

}  // namespace

PagePrinter::PagePrinter(WebKitWebView* related, GtkWindow* parent, PageChannel& channel, std::string page_origin,
                         ShellTrace& trace, std::chrono::milliseconds ready_limit)
    : related_(related),
      parent_(parent),
      channel_(channel),
      page_origin_(std::move(page_origin)),
      trace_(trace),
      ready_limit_(ready_limit) {}

PagePrinter::~PagePrinter() {
  if (job_) {
    job_->printer = nullptr;
    job_->end(std::unexpected(std::string("The window closed before the pages were printed")));
  }
}

void PagePrinter::print(const std::string& path, Done done) {
  if (!is_print_page(path)) return done(std::unexpected("Only the print page can be printed this way: " + path));
  if (job_) return done(std::unexpected(std::string("Another print is being prepared. Please wait for it to finish.")));

  auto job = std::make_shared<Job>();
  job->printer = this;
  job->uri = page_origin_ + path;
  job->file = to_file_;
  job->ready_limit_ms = static_cast<guint>(std::clamp<std::chrono::milliseconds::rep>(ready_limit_.count(), 1, G_MAXINT));
  done_ = std::move(done);
  job_ = job;
  trace_.note("print", {{"request", "print-page"}, {"uri", job->uri}});

  job->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(related_));
  channel_.attach_view(job->view);
  const auto connect = [&](const char* signal, GCallback callback) {
    g_signal_connect_data(job->view, signal, callback, hold(job), [](gpointer data, GClosure*) { let_go(data); },
                          GConnectFlags(0));
  };
  connect("load-changed", G_CALLBACK(on_load_changed));
  connect("load-failed", G_CALLBACK(on_load_failed));
  connect("decide-policy", G_CALLBACK(on_decide_policy));
  connect("print", G_CALLBACK(on_page_print));
  connect("permission-request", G_CALLBACK(on_permission));
  connect("web-process-terminated", G_CALLBACK(on_process_ended));

  // An A4 page's width at 96 dots per inch.
  job->offscreen = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(job->offscreen), 794, 1123);
  gtk_container_add(GTK_CONTAINER(job->offscreen), GTK_WIDGET(job->view));
  gtk_widget_show_all(job->offscreen);

  job->load_timer = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kLoadLimitSeconds,
      [](gpointer data) -> gboolean {
        PagePrinter::Job& late = held(data);
        late.load_timer = 0;
        late.end(std::unexpected(std::string(kNotLoaded)));
        return G_SOURCE_REMOVE;
      },
      hold(job), let_go);
  webkit_web_view_load_uri(job->view, job->uri.c_str());
}

void PagePrinter::note_refused(WebKitPermissionRequest* request) {
  trace_.note("permission", {{"refused", G_OBJECT_TYPE_NAME(request)}});
}

void PagePrinter::finish(std::expected<void, std::string> outcome) {
  std::shared_ptr<Job> job = std::exchange(job_, nullptr);
  nlohmann::ordered_json fields{{"uri", job ? job->uri : ""}};
  if (!outcome) fields["error"] = outcome.error();
  else if (job && job->file) fields["file"] = job->file->string();
  trace_.note("printed", std::move(fields));
  if (done_) std::exchange(done_, nullptr)(std::move(outcome));
}

}  // namespace quillory::app
