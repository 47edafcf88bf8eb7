/*
 * Builds a GTK window around a WebKit view and connects it to the rest of the program. create sets
 * up the web context, the injected script, the view and the signal handlers, and loads the start
 * address near the end, so that the first page meets all of them. Requests under the page scheme
 * are answered from pages_; navigations are followed, handed to a hook or refused. The static
 * handlers receive the MainWindow as a bare pointer, so it must stay at one address while they can
 * run. Page commands come in through register_commands, and quit, commit and download events go
 * out through hooks_.
 */
#include "app/main_window.h"

#include <memory>

#include <gdk/gdkx.h>

#include <iostream>

#include "app/links.h"
#include "app/navigation_policy.h"
#include "app/page_bridge.h"
#include "util/atomic_file.h"
#include "util/file_io.h"
#include "util/result.h"

namespace quillory::app {
namespace {

// Each refusal in on_scheme_request ends here, so WebKit gets an answer for those requests too.
// The GError still belongs to this function after the call and is freed here.
void finish_not_found(WebKitURISchemeRequest* request, const std::string& what) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", what.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }

// Writes the page channel module from the resources into `dir` (unless the
// same module is there already) for WebKit to load into the web process.
[[nodiscard]] std::expected<void, std::string> install_page_channel(const std::filesystem::path& dir) {
  constexpr std::string_view kModule = "libquillory-page-channel.so";
  auto module = TRY(resource_text(std::string("shell/") + std::string(kModule)));
  const std::filesystem::path target = dir / kModule;
  // A target that is absent or cannot be read leaves `present` without a value and is handled like
  // one with different bytes: both go on to the write. Only a byte-for-byte match skips it, so a
  // module left by another build is replaced.
  auto present = util::read_whole_file(target, util::LastLink::Refuse);
  if (present && std::string_view(reinterpret_cast<const char*>(present->data()), present->size()) == module) {
    return {};
  }
  auto written = util::write_file_atomically(
      target, std::span(reinterpret_cast<const std::uint8_t*>(module.data()), module.size()), 0600);
  if (!written) return std::unexpected("cannot write the page channel module " + target.string() + ": " + written.error());
  return {};
}

}  // namespace

// Reading the script and installing the module can fail, so both come before the object exists.
// The object is then put on the heap before any callback is registered, because the callbacks keep
// w.get(); returning the unique_ptr moves ownership but not that address. If the icon fails later,
// the early return destroys w, and the destructor takes down what was built.
std::expected<std::unique_ptr<MainWindow>, std::string> MainWindow::create(const AppConfig& config,
                                                                          const WebDataPaths& paths,
                                                                          PageBridge& bridge, MainWindowHooks hooks,
                                                                          ShellTrace& trace) {
  auto script_body = TRY(resource_text("shell/bridge.js"));
  TRY(install_page_channel(paths.extension_dir));
  std::unique_ptr<MainWindow> w(new MainWindow(config, std::move(hooks), trace));

  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", paths.data_dir.c_str(), "base-cache-directory",
                                      paths.cache_dir.c_str(), nullptr);
  // Cookie storage is configured on the data manager before a context uses it, so the first load
  // already reads and writes the SQLite file.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                               paths.cookie_db.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  w->context_ = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager, so the local one can be dropped here.
  g_object_unref(data);
  // The sandbox has to be switched on before the context starts a web process; the load further
  // down is what needs one, so this must stay above it.
  webkit_web_context_set_sandbox_enabled(w->context_, TRUE);
  // The page channel module; it serves frames of the program's own pages only.
  webkit_web_context_set_web_extensions_directory(w->context_, paths.extension_dir.c_str());
  // Hands the page origin to the module inside the web process. The variant is created floating
  // and the context takes it over, so it is not released here.
  webkit_web_context_set_web_extensions_initialization_user_data(w->context_,
                                                                 g_variant_new_string(config.page_origin().c_str()));
  webkit_web_context_set_cache_model(w->context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const std::string& scheme = config.page_scheme;
  // Requests for this scheme reach on_scheme_request with the window as user data. No destroy
  // function is given, since the context does not own the window.
  webkit_web_context_register_uri_scheme(w->context_, scheme.c_str(), on_scheme_request, w.get(), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(w->context_);
  // A secure context (Web Crypto needs one) whose pages may make CORS requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  w->content_ = webkit_user_content_manager_new();
  bridge.attach(w->content_);
  // Wraps the script text in a function that is called at once, so `config` is a parameter and not
  // a global of the page. The dumped JSON serves as the argument literal, giving (function
  // (config) { ... })({"pageScheme": ..., "secret": ...}); with the quoting done by the JSON
  // library. The line break before the closing brace keeps a final // comment in the script from
  // swallowing it.
  const std::string script = "(function (config) {\n" + script_body + "\n})(" +
                             Json{{"pageScheme", scheme}, {"secret", bridge.secret()}}.dump() + ");";
  // Every frame of the program's own pages gets the interface (the editor
  // prints from a framed print page); frames of other sites get nothing.
  const std::string own_pages = config.page_origin() + "/*";
  const gchar* allow[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(w->content_, user_script);
  // The content manager keeps its own reference to the script, so this one is released.
  webkit_user_script_unref(user_script);

  // The context and the content manager can be given only while the view is constructed, which is
  // why both are finished first and passed as properties here.
  w->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", w->context_, "user-content-manager",
                                          w->content_, nullptr));
  // A new widget starts with a floating reference; sinking it makes that reference ours. The
  // container adds another later, so destroying the window does not free the view before the
  // destructor releases it.
  g_object_ref_sink(w->view_);
  WebKitSettings* settings = webkit_web_view_get_settings(w->view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  bridge.channel().attach_view(w->view_);
  // The report callback looks up hooks_ when a download ends, so an unset hook is simply skipped.
  w->downloads_ = std::make_unique<Downloads>(
      w->context_, w->view_, config.page_origin(),
      [window = w.get()](const nlohmann::ordered_json& report) {
        if (window->hooks_.download_done) window->hooks_.download_done(report);
      },
      trace);
  g_signal_connect(w->view_, "decide-policy", G_CALLBACK(on_decide_policy), w.get());
  g_signal_connect(w->view_, "load-changed", G_CALLBACK(on_load_changed), w.get());
  g_signal_connect(w->view_, "print", G_CALLBACK(on_print), w.get());
  g_signal_connect(w->view_, "permission-request", G_CALLBACK(on_permission), w.get());
  g_signal_connect(w->view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), w.get());

  w->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // GTK itself owns the first reference to a toplevel window, so this call adds a second one. The
  // destructor gives back both: gtk_widget_destroy drops GTK's and g_object_unref drops ours.
  g_object_ref_sink(w->window_);
  gtk_widget_set_name(GTK_WIDGET(w->window_), config.window.label.c_str());
  gtk_window_set_title(w->window_, config.window.title.c_str());
  gtk_window_set_default_size(w->window_, config.window.width, config.window.height);
  GdkGeometry hints{};
  hints.min_width = config.window.min_width;
  hints.min_height = config.window.min_height;
  gtk_window_set_geometry_hints(w->window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  const std::string icon_path = std::string(kResourceRoot) + "/" + config.default_window_icon;
  GError* error = nullptr;
  // GdkPixbuf sets `error` whenever it returns null, so the else branch can read the message
  // without checking the pointer. A missing icon makes the whole creation fail.
  if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(icon_path.c_str(), &error)) {
    gtk_window_set_icon(w->window_, icon);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  } else {
    std::string message = std::string("the window icon cannot be read: ") + error->message;
    g_error_free(error);
    return std::unexpected(message);
  }

  GtkAccelGroup* keys = gtk_accel_group_new();
  // The closure is created floating and the accelerator group takes it over. The window in turn
  // keeps the group, so the local reference to it can go once it is added.
  gtk_accel_group_connect(keys, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                          g_cclosure_new(G_CALLBACK(on_quit_key), w.get(), nullptr));
  gtk_window_add_accel_group(w->window_, keys);
  g_object_unref(keys);
  g_signal_connect(w->window_, "delete-event", G_CALLBACK(on_delete), w.get());

  // The printer takes both the view and the window, so it can be made only after the two exist.
  w->printer_ = std::make_unique<PagePrinter>(w->view_, w->window_, bridge.channel(), config.page_origin(), trace);

  gtk_container_add(GTK_CONTAINER(w->window_), GTK_WIDGET(w->view_));
  // Loading starts after the scheme handler, the user script and the signal handlers are in place.
  // Moved above them, the first page could miss the script or commit without being noticed.
  webkit_web_view_load_uri(w->view_, config.start_url().c_str());
  gtk_widget_show_all(GTK_WIDGET(w->window_));
  gtk_widget_grab_focus(GTK_WIDGET(w->view_));

  trace.note("window", {{"label", config.window.label},
                        {"title", gtk_window_get_title(w->window_)},
                        {"width", config.window.width},
                        {"height", config.window.height},
                        {"minWidth", hints.min_width},
                        {"minHeight", hints.min_height}});
  return w;
}

// quitting_ is set first so that a web process ending during teardown does not trigger a reload.
// The printer and the downloads were given the view, so they go before it. After that the window
// is destroyed, and the references to the view, the content manager and the context are released
// from the outermost user inward.
MainWindow::~MainWindow() {
  quitting_ = true;
  printer_.reset();
  downloads_.reset();
  if (window_ != nullptr) {
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }
  if (view_ != nullptr) g_object_unref(view_);
  if (content_ != nullptr) g_object_unref(content_);
  if (context_ != nullptr) g_object_unref(context_);
}

// Starts the script and returns without waiting. With no callback given, its result and any
// exception are dropped; run_async_function is the variant that reports back.
void MainWindow::run_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// WebKit answers null while no address is set; callers get an empty string then.
std::string MainWindow::current_uri() const {
  const gchar* uri = webkit_web_view_get_uri(view_);
  return uri != nullptr ? uri : "";
}

void MainWindow::present() {
  trace_.note("present", Json::object());
  // Window managers that prevent focus stealing honour a request stamped
  // with the X server's current time; elsewhere GTK's own stamp is used.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // A window that is not realized has no GdkWindow yet, so the null check must come before the X11
  // test. That case and other display systems such as Wayland take the plain call.
  if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) {
    gtk_window_present_with_time(window_, gdk_x11_get_server_time(gdk));
  } else {
    gtk_window_present(window_);
  }
}

// `request` only labels the trace entry: "page" for the page's own print call, "command" for the
// print command. The dialog call blocks until the user has answered it, so both callers start this
// from an idle callback.
void MainWindow::print_window(const char* request) {
  trace_.note("print", {{"request", request}});
  // A fresh operation of the view: WebKit ends its printing mode once the
  // pages are printed (or at once when the dialog is cancelled), so the
  // window draws again however the dialog closes.
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  webkit_print_operation_run_dialog(operation, window_);
  g_object_unref(operation);
}

// `body` is the body of an async JavaScript function, so it passes a value back with `return`, and
// a promise is awaited before `done` is called. The callable travels through the C callback as a
// heap object because a gpointer cannot hold it.
void MainWindow::run_async_function(const std::string& body, std::move_only_function<void(Reply)> done) {
  auto* pending = new std::move_only_function<void(Reply)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view_, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the callable back into a unique_ptr at once, so it is freed on the error return as
        // well as at the end.
        std::unique_ptr<std::move_only_function<void(Reply)>> finish(
            static_cast<std::move_only_function<void(Reply)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          std::string message = error != nullptr ? error->message : "the script failed";
          if (error != nullptr) g_error_free(error);
          return (*finish)(std::unexpected(message));
        }
        // The result crosses over as JSON text. A script returning {a: 1} gives an object, while
        // one returning undefined has no JSON form, so `json` is null and the answer is a JSON
        // null. The third parse argument turns exceptions off; text that does not parse comes back
        // as discarded and is answered as null too.
        gchar* json = jsc_value_to_json(value, 0);
        Json parsed = json != nullptr ? Json::parse(json, nullptr, false) : Json(nullptr);
        g_free(json);
        g_object_unref(value);
        (*finish)(parsed.is_discarded() ? Json(nullptr) : parsed);
      },
      pending);
}

// Serves a page of the program's own scheme from memory. Only the path takes part in the lookup,
// so "/print?sections=2" is looked up as "/print". An address that does not parse, a host other
// than localhost or an unknown path ends as not found.
void MainWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (parsed == nullptr) return finish_not_found(request, uri);
  const char* host = g_uri_get_host(parsed);
  const std::string path = g_uri_get_path(parsed);
  // `host` points into `parsed`, so the comparison has to be done before the unref below. It
  // ignores case, and an address without a host counts as not local.
  const bool local = host != nullptr && g_ascii_strcasecmp(host, "localhost") == 0;
  g_uri_unref(parsed);
  if (!local) return finish_not_found(request, uri);
  auto page = w->pages_.lookup(path);
  if (!page) return finish_not_found(request, uri);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(page->bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(page->bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, page->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request holds its own references once it is finished, so the response and the stream are
  // released here.
  g_object_unref(response);
  g_object_unref(stream);
}

// Returning FALSE leaves the decision to WebKit, which goes ahead with the load. Returning TRUE
// says it was settled here, so each TRUE path must first call webkit_policy_decision_ignore;
// otherwise the load would stay pending.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What a data: or blob: address answers (a download never comes here)
    // is not shown as the page of the window or of any frame in it.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const std::string uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (may_show_in_frame(uri, w->config_.page_scheme)) return FALSE;
    w->trace_.note("navigation", {{"refused", uri}});
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
  // No second window: links meant for one go to the default application.
  Navigation choice = navigation_with_gesture(uri, w->config_.page_scheme, gesture);
  // For a new window the choice from the address is overridden. A clicked link with target
  // "_blank" becomes OpenOutside even if it would be followed in place, and a window requested
  // without a user gesture is refused.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    choice = gesture ? Navigation::OpenOutside : Navigation::Refuse;
  }
  if (choice == Navigation::Follow) return FALSE;
  // OpenOutside alone is not enough to launch something: the address must also pass
  // is_openable_link, so a clicked file: link does not reach the hook. In either case the view
  // itself stays where it is.
  if (choice == Navigation::OpenOutside && is_openable_link(uri) && w->hooks_.open_external) {
    w->hooks_.open_external(uri);
  }
  if (choice == Navigation::Refuse) w->trace_.note("navigation", {{"refused", uri}});
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Commit is the point where the new document replaces the old one, so the hook is told then and
// not when loading starts. It runs before the trace entry is written. Other load events are
// ignored.
void MainWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  const gchar* uri = webkit_web_view_get_uri(view);
  const std::string address = uri != nullptr ? uri : "";
  if (event == WEBKIT_LOAD_COMMITTED) {
    if (w->hooks_.page_committed) w->hooks_.page_committed(address);
    w->trace_.note("commit", {{"uri", address}});
  }
  if (event == WEBKIT_LOAD_FINISHED) w->trace_.note("load", {{"uri", address}});
}

gboolean MainWindow::on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
  // The page's own print request prints the window, as the print command
  // does. The operation WebKit hands over is left alone: it prints only
  // while this signal runs (holding up the page's print() call), and run
  // later it leaves the view in printing mode, so the window stops
  // drawing. The editor prints its chosen sections through the print
  // command instead, from a view of their own.
  g_idle_add_once([](gpointer data) { static_cast<MainWindow*>(data)->print_window("page"); }, self);
  // TRUE marks the signal as handled, which keeps WebKit from opening its own dialog in addition
  // to the one from the idle callback.
  return TRUE;
}

// Refuses each permission the page asks for, such as camera, location or notifications, without
// asking the user. The trace records the type name of the request object.
gboolean MainWindow::on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self) {
  webkit_permission_request_deny(request);
  static_cast<MainWindow*>(self)->trace_.note("permission", {{"refused", G_OBJECT_TYPE_NAME(request)}});
  return TRUE;
}

// Without a web process the view shows nothing, so the page is loaded again in a new one. State
// that the page held only in memory is lost.
void MainWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  if (w->quitting_) return;
  std::cerr << "quillory: the web process ended ("
            << (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory or terminated")
            << "); reloading the page\n";
  webkit_web_view_reload(view);
}

// TRUE stops GTK from destroying the window by itself. Closing is only a request passed to the
// quit hook; the window goes when the MainWindow is destroyed.
gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  if (w->hooks_.quit) w->hooks_.quit();
  return TRUE;
}

gboolean MainWindow::on_quit_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  if (w->hooks_.quit) w->hooks_.quit();
  return TRUE;
}

// Registers the window commands the page may call. The handlers keep `this` and the widget
// pointer, so the host must not run them once the window is gone.
void MainWindow::register_commands(PluginHost& host) {
  // Wraps a function without arguments as a command that ignores what the page sends. `host` is
  // captured by reference only for use during this call; the stored handler holds a copy of
  // `answer`.
  const auto query = [this, &host](const char* name, std::function<Json()> answer) {
    host.add(std::string("plugin:window|") + name, [answer](const Json&) -> Reply { return answer(); });
  };
  GtkWidget* widget = GTK_WIDGET(window_);
  query("title", [this] { return Json(gtk_window_get_title(window_)); });
  query("scale_factor", [widget] { return Json(gtk_widget_get_scale_factor(widget)); });
  // GTK measures in logical pixels and the answer is in device pixels: a view of 800 by 600 at
  // scale factor 2 is reported as 1600 by 1200. The size is that of the web view, not of the
  // window.
  query("inner_size", [this, widget] {
    const int scale = gtk_widget_get_scale_factor(widget);
    GtkAllocation a{};
    gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
    return size_json(a.width * scale, a.height * scale);
  });
  query("outer_size", [this, widget] {
    const int scale = gtk_widget_get_scale_factor(widget);
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return size_json(width * scale, height * scale);
  });
  // Reads the state GDK last recorded for the window. Before the window is realized there is no
  // GdkWindow, and each flag reads as false.
  const auto state_is = [widget](GdkWindowState flag) {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
  };
  query("is_maximized", [state_is] { return Json(state_is(GDK_WINDOW_STATE_MAXIMIZED)); });
  query("is_minimized", [state_is] { return Json(state_is(GDK_WINDOW_STATE_ICONIFIED)); });
  query("is_fullscreen", [state_is] { return Json(state_is(GDK_WINDOW_STATE_FULLSCREEN)); });
  query("is_focused", [this] { return Json(static_cast<bool>(gtk_window_is_active(window_))); });
  query("is_visible", [widget] { return Json(static_cast<bool>(gtk_widget_get_visible(widget))); });
  query("is_resizable", [this] { return Json(static_cast<bool>(gtk_window_get_resizable(window_))); });
  query("is_decorated", [this] { return Json(static_cast<bool>(gtk_window_get_decorated(window_))); });
  query("is_enabled", [widget] { return Json(static_cast<bool>(gtk_widget_get_sensitive(widget))); });
  query("is_closable", [this] { return Json(static_cast<bool>(gtk_window_get_deletable(window_))); });
  query("is_maximizable", [this] { return Json(static_cast<bool>(gtk_window_get_resizable(window_))); });
  query("is_minimizable", [] { return Json(true); });
  query("is_always_on_top", [] { return Json(false); });
  // Reports the application's dark preference in GTK's settings; the name of the theme in use is
  // not examined.
  query("theme", [] {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return Json(dark ? "dark" : "light");
  });
  // The state is read at the moment of the call. Both GTK functions only ask the window manager,
  // so is_maximized may still give the old value right after this answers.
  host.add("plugin:window|internal_toggle_maximize", [this, state_is](const Json&) -> Reply {
    if (state_is(GDK_WINDOW_STATE_MAXIMIZED)) gtk_window_unmaximize(window_);
    else gtk_window_maximize(window_);
    return Json(nullptr);
  });
  // With `page` (the print page's address, "/print?sections=..."), that page
  // is printed from a view of its own and the answer comes when its print
  // has ended; without it, the window, and the answer comes at once.
  host.add_answering_later("plugin:webview|print", [this](const Json& args, PluginReply reply) -> Started {
    const auto page = args.find("page");
    if (page == args.end() || page->is_null()) {
      // The blocking dialog is put off to an idle callback so that the reply below goes out first
      // and the page does not wait for the user.
      g_idle_add_once([](gpointer data) { static_cast<MainWindow*>(data)->print_window("command"); }, this);
      reply(Json(nullptr));
      return {};
    }
    // An argument of the wrong type is refused through the return value, before `reply` has been
    // moved or called.
    if (!page->is_string()) return std::unexpected(std::string("plugin:webview|print: `page` must be text"));
    // `reply` moves into the completion callback, which becomes its only owner and answers null on
    // success or the printer's error text.
    printer_->print(page->get<std::string>(), [reply = std::move(reply)](std::expected<void, std::string> done) mutable {
      if (done) reply(Json(nullptr));
      else reply(error_of(std::move(done)));
    });
    return {};
  });
}

}  // namespace quillory::app
