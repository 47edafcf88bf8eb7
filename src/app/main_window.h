// MainWindow: the GTK window `main` and its WebKitGTK view.
//
// The view runs in its own web context: the web process sandbox on, the
// website data (local storage, IndexedDB, cookies) kept in a persistent
// folder, the stored pages served under the configuration's page scheme,
// and the global interface object injected at document start into pages of
// that scheme only. Navigation (navigation_policy.h): the main frame and
// every other frame show only the program's own pages; web, mail and
// telephone addresses, and every link that asks for a new window (target
// "_blank", window.open), go to the desktop's default application through
// `open_external` (web, mail and telephone addresses only) when the person
// asked for them (a user gesture); anything else is not followed, and a
// refusal is noted in the trace. A page's own print request, like the print
// command, opens the print dialog for the window; the print command given
// the print page's address prints that page from a view of its own instead
// (page_printer.h). A download that the program's own pages
// start is saved into the download folder (downloads.h), and the page hears
// where with the hook `download_done`. Ctrl+Q and closing the window quit.
// Permission requests (camera, location, notifications...) are refused,
// and noted in the trace.
// Used on the GTK thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/app_config.h"
#include "app/downloads.h"
#include "app/page_link.h"
#include "app/page_printer.h"
#include "app/plugin_host.h"
#include "app/shell_trace.h"
#include "app/stored_pages.h"

namespace quillory::app {

class PageBridge;

struct WebDataPaths {
  std::filesystem::path data_dir;  // local storage, IndexedDB and the like
  std::filesystem::path cache_dir;
  std::filesystem::path cookie_db;
  std::filesystem::path extension_dir;  // the page channel module, written out at start
};

struct MainWindowHooks {
  std::function<void(const std::string& uri)> page_committed;
  std::function<void(const std::string& address)> open_external;
  std::function<void()> quit;
  // A download of the page ended: {"url", "path"} or {"url", "error"}.
  std::function<void(const nlohmann::ordered_json& report)> download_done;
};

class MainWindow final : public PageLink {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<MainWindow>, std::string> create(
      const AppConfig& config, const WebDataPaths& paths, PageBridge& bridge, MainWindowHooks hooks, ShellTrace& trace);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void run_script(const std::string& script) override;
  std::string current_uri() const override;

  // Gives the window the focus (the single-instance relay's request).
  void present();
  // The print dialog for the window's own page; `request` says who asked
  // ("page" or "command").
  void print_window(const char* request);
  // Prints from now on without the dialog into `pdf` (the test driver).
  void print_to_file(std::filesystem::path pdf) { printer_->print_to_file(std::move(pdf)); }
  // Runs `body` as an async function in the page; the answer is its
  // result as JSON, or the exception's text.
  void run_async_function(const std::string& body, std::move_only_function<void(Reply)> done);

  // "plugin:window|..." queries and "plugin:webview|print".
  void register_commands(PluginHost& host);

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  MainWindow(const AppConfig& config, MainWindowHooks hooks, ShellTrace& trace)
      : config_(config), hooks_(std::move(hooks)), trace_(trace) {}

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_quit_key(GtkAccelGroup* group, GObject* target, guint key, GdkModifierType mods,
                              gpointer self);

  const AppConfig& config_;
  MainWindowHooks hooks_;
  ShellTrace& trace_;
  StoredPages pages_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
  std::unique_ptr<Downloads> downloads_;
  std::unique_ptr<PagePrinter> printer_;
  bool quitting_ = false;
};

}  // namespace quillory::app
