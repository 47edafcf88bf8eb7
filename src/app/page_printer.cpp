#include "app/page_printer.h"

#include <utility>

#include "app/page_bridge.h"

namespace quillory::app {
namespace {

// How long the print page may take to load, and then to show the stored
// profile before it is printed as it stands.
constexpr guint kLoadLimitSeconds = 15;
constexpr int kReadyLimitMs = 10'000;

constexpr const char* kNotLoaded = "The print page did not load. Please try printing again.";

bool is_print_page(std::string_view path) { return path == "/print" || path.starts_with("/print?"); }

// Waits in the page until it says the stored profile is on it, for at most
// the limit; answers whether it did.
std::string ready_script() {
  return "for (let waited = 0; waited < " + std::to_string(kReadyLimitMs) +
         "; waited += 100) {\n"
         "  if (document.querySelector('.print-container[data-print-ready]')) return true;\n"
         "  await new Promise((resolve) => setTimeout(resolve, 100));\n"
         "}\n"
         "return false;";
}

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
  GtkWidget* offscreen = nullptr;
  WebKitWebView* view = nullptr;
  WebKitPrintOperation* operation = nullptr;
  guint load_timer = 0;
  bool loaded = false;
  bool ended = false;
  std::string failure;  // the operation's "failed" error

  // Ends the print (once): the view goes, and the printer hears the outcome.
  void end(std::expected<void, std::string> outcome) {
    if (ended) return;
    ended = true;
    if (load_timer != 0) g_source_remove(load_timer);
    load_timer = 0;
    // The operation and the view are let go once the current signal (of
    // either) has returned; a signal that still comes finds the job ended.
    // Their handlers hold the job until then.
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
    if (printer != nullptr) printer->finish(std::move(outcome));
  }
};

namespace {

using JobRef = std::shared_ptr<PagePrinter::Job>;

// A strong reference handed to a GTK callback as its data.
gpointer hold(const JobRef& job) { return new JobRef(job); }
void let_go(gpointer data) { delete static_cast<JobRef*>(data); }
PagePrinter::Job& held(gpointer data) { return **static_cast<JobRef*>(data); }

void start_printing(const JobRef& job);

void on_ready(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<JobRef> job(static_cast<JobRef*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // Not ready in time, or the wait failed: printed as it stands, as a
  // slow page would be.
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  if (!(*job)->ended) start_printing(*job);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  PagePrinter::Job& job = held(data);
  if (event != WEBKIT_LOAD_FINISHED || job.loaded || job.ended) return;
  job.loaded = true;
  if (job.load_timer != 0) g_source_remove(job.load_timer);
  job.load_timer = 0;
  const std::string script = ready_script();
  webkit_web_view_call_async_javascript_function(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                                 nullptr, nullptr, nullptr, on_ready,
                                                 hold(*static_cast<JobRef*>(data)));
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

void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  held(data).end(std::unexpected(std::string("The print page stopped before it was printed. Please try again.")));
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

void start_printing(const JobRef& job) {
  job->operation = webkit_print_operation_new(job->view);
  GtkPageSetup* setup = a4_setup();
  webkit_print_operation_set_page_setup(job->operation, setup);
  g_object_unref(setup);
  g_signal_connect_data(job->operation, "failed", G_CALLBACK(on_print_failed), hold(job),
                        [](gpointer data, GClosure*) { let_go(data); }, GConnectFlags(0));
  g_signal_connect_data(job->operation, "finished", G_CALLBACK(on_print_finished), hold(job),
                        [](gpointer data, GClosure*) { let_go(data); }, GConnectFlags(0));

  if (job->file) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, kFilePrinter);
    gchar* uri = g_filename_to_uri(job->file->c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_free(uri);
    webkit_print_operation_set_print_settings(job->operation, settings);
    g_object_unref(settings);
    webkit_print_operation_print(job->operation);
    return;
  }
  // The dialog runs in a loop of its own until it closes; `job` keeps the
  // print alive meanwhile, even if the window goes.
  GtkWindow* parent = job->printer != nullptr ? job->printer->parent_window() : nullptr;
  const WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(job->operation, parent);
  if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) job->end({});
  // Otherwise the pages are being printed: "finished" ends the job.
}

}  // namespace

PagePrinter::PagePrinter(WebKitWebView* related, GtkWindow* parent, PageBridge& bridge, std::string page_origin,
                         ShellTrace& trace)
    : related_(related), parent_(parent), bridge_(bridge), page_origin_(std::move(page_origin)), trace_(trace) {}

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
  done_ = std::move(done);
  job_ = job;
  trace_.note("print", {{"request", "print-page"}, {"uri", job->uri}});

  job->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(related_));
  bridge_.attach_view(job->view);
  const auto connect = [&](const char* signal, GCallback callback) {
    g_signal_connect_data(job->view, signal, callback, hold(job), [](gpointer data, GClosure*) { let_go(data); },
                          GConnectFlags(0));
  };
  connect("load-changed", G_CALLBACK(on_load_changed));
  connect("load-failed", G_CALLBACK(on_load_failed));
  connect("decide-policy", G_CALLBACK(on_decide_policy));
  connect("print", G_CALLBACK(on_page_print));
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

void PagePrinter::finish(std::expected<void, std::string> outcome) {
  std::shared_ptr<Job> job = std::exchange(job_, nullptr);
  nlohmann::ordered_json fields{{"uri", job ? job->uri : ""}};
  if (!outcome) fields["error"] = outcome.error();
  else if (job && job->file) fields["file"] = job->file->string();
  trace_.note("printed", std::move(fields));
  if (done_) std::exchange(done_, nullptr)(std::move(outcome));
}

}  // namespace quillory::app
