// The page channel: a small module that WebKit loads into the web process,
// where the pages run. It gives frames of the program's own pages one
// function, window.__quilloryPageChannel, through which the interface script
// (bridge.js, which takes it and removes it from the window before any page
// script runs) sends a command call together with runs of bytes, and gets
// bytes back, without turning them into JSON text.
//
//   __quilloryPageChannel(cmd, argsJson, secret, runs, wantBytes, done)
//     runs       an array of Uint8Array or ArrayBuffer values, or numbers of
//                answers the program holds (see below)
//     wantBytes  true for a byte answer in the page, "hold" for one the
//                program keeps, false for none
//     done(ok, text, bytes, held, heldSize)
//                ok: whether the command succeeded; text: the JSON text of
//                its value, or the error text; bytes: a Uint8Array when
//                wantBytes was true and the command answered bytes, else
//                null; held, heldSize: with "hold", the number under which
//                the program keeps the byte answer and its size (else 0)
//
// What crosses, in which memory, and when each side reads and lets go of
// it: the life of a call in page_channel.h. The program checks the call
// exactly like any other command call (the launch secret, the page's
// address, the grants and the argument rules); this module decides
// nothing, but refuses, before copying anything, runs the program would
// refuse for their number or size.
//
// Runs on the web process's main thread only.
#include <errno.h>
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/channel/protocol.h"
#include "commands/json_args.h"
#include "util/huge_pages.h"
#include "util/positional_io.h"

namespace {

constexpr const char* kFunctionName = "__quilloryPageChannel";

WebKitWebExtension* g_extension = nullptr;
std::string g_page_origin;  // "quillory-app://localhost": frames that get the channel

// A memory file that carries a run or an answer, with how much of it that
// filled, and this module's mapping of it (null until it has been kept once).
struct MemoryFile {
  int fd;
  std::uint64_t size;
  void* map = nullptr;
  std::size_t mapped = 0;
};

struct PendingCall {
  guint64 page_id;
  JSCValue* done;     // the page's callback
  MemoryFile answer;  // the memory lent for a byte answer (fd -1: none); size: how much of it may hold plaintext
  std::vector<MemoryFile> runs = {};  // kept run memory, to wipe and keep once answered
};

// Memory files lent for byte answers and given back: kept for the next
// answers (at most two, none larger than 64 MiB, so one large file read
// does not hold its size in memory for good).
constexpr std::size_t kKeptAnswers = 2;
constexpr off_t kKeptFileLimit = static_cast<off_t>(quillory::app::kCopiedRunLimit);
std::vector<MemoryFile> g_spare_answers;

MemoryFile take_answer_memory(std::string& error) {
  if (!g_spare_answers.empty()) {
    const MemoryFile answer = g_spare_answers.back();
    g_spare_answers.pop_back();
    return answer;
  }
  const int fd = memfd_create("quillory-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) error = std::string("cannot make room for the answer: ") + std::strerror(errno);
  return MemoryFile{fd, 0};
}

// Memory files that carried runs the program copies, given back once
// answered: kept for the next runs (at most two), each with a mapping of
// its whole length, whose pages are then in place: a run is copied into it
// in this process, without a call into the kernel per page.
constexpr std::size_t kKeptRuns = 2;
std::vector<MemoryFile> g_spare_runs;

void close_memory_file(const MemoryFile& file) {
  if (file.map != nullptr) munmap(file.map, file.mapped);
  close(file.fd);
}

// Wipes the first `size` bytes of memory the page lent or a run filled.
void wipe_memory(int fd, std::uint64_t size) {
  static const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
  for (std::uint64_t at = 0; at < size; at += zeros.size()) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), size - at));
    if (quillory::util::write_all_at(fd, std::span(zeros).first(piece), at) != 0) break;
  }
}

// Wipes what a run or an answer filled in memory kept for the next ones,
// through a mapping of the file's whole length; one made now, while the
// page is idle, if it has none that long yet (all of it is wiped then: the
// first touch of each page is what costs).
void keep_memory_file(MemoryFile& file) {
  struct stat st{};
  std::uint64_t wiped = file.size;
  if (fstat(file.fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > file.mapped) {
    if (file.map != nullptr) munmap(file.map, file.mapped);
    file.mapped = static_cast<std::size_t>(st.st_size);
    file.map = mmap(nullptr, file.mapped, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (file.map == MAP_FAILED) {
      file.map = nullptr;
      file.mapped = 0;
    }
    wiped = file.mapped;
  }
  if (file.map != nullptr) std::memset(file.map, 0, static_cast<std::size_t>(std::min<std::uint64_t>(wiped, file.mapped)));
  else wipe_memory(file.fd, file.size);
}

// Keeps memory lent for an answer or filled by a run for the next ones
// (wiped) among `spares`, which keep at most `kept` files (none larger than
// kKeptFileLimit), or wipes it and lets it go.
void give_back(std::vector<MemoryFile>& spares, std::size_t kept, MemoryFile file) {
  struct stat st{};
  if (spares.size() < kept && fstat(file.fd, &st) == 0 && st.st_size <= kKeptFileLimit) {
    keep_memory_file(file);
    spares.push_back(file);
  } else {
    wipe_memory(file.fd, file.size);
    close_memory_file(file);
  }
}

void give_back_answer_memory(MemoryFile answer) { give_back(g_spare_answers, kKeptAnswers, answer); }

void call_done(JSCValue* done, bool ok, const std::string& text, JSCValue* bytes, std::uint64_t held = 0,
               std::uint64_t held_size = 0) {
  JSCContext* context = jsc_value_get_context(done);
  JSCValue* ok_value = jsc_value_new_boolean(context, ok);
  JSCValue* text_value = jsc_value_new_string(context, text.c_str());
  JSCValue* bytes_value = bytes != nullptr ? JSC_VALUE(g_object_ref(bytes)) : jsc_value_new_null(context);
  JSCValue* result = jsc_value_function_call(done, JSC_TYPE_VALUE, ok_value, JSC_TYPE_VALUE, text_value,
                                             JSC_TYPE_VALUE, bytes_value, G_TYPE_DOUBLE, static_cast<double>(held),
                                             G_TYPE_DOUBLE, static_cast<double>(held_size), G_TYPE_NONE);
  if (result != nullptr) g_object_unref(result);
  // An exception thrown by the callback belongs to the page; do not keep it.
  jsc_context_clear_exception(context);
  g_object_unref(bytes_value);
  g_object_unref(text_value);
  g_object_unref(ok_value);
}

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Copies the first `size` bytes of the answer's memory into a new
// Uint8Array of the page (out of this module's mapping of it when that is
// long enough, else through the kernel).
JSCValue* read_answer(JSCContext* context, const MemoryFile& answer, std::uint64_t size, std::string& error) {
  const int fd = answer.fd;
  struct stat st{};
  if (fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < size) {
    error = "the program's answer does not fit its memory";
    return nullptr;
  }
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
  if (array == nullptr || !jsc_value_is_typed_array(array)) {
    if (array != nullptr) g_object_unref(array);
    jsc_context_clear_exception(context);
    error = "the page has no room for an answer of " + std::to_string(size) + " bytes";
    return nullptr;
  }
  if (size == 0) return array;
  gsize length = 0;
  auto* data = static_cast<char*>(jsc_value_typed_array_get_data(array, &length));
  // The array's memory is new and untouched.
  quillory::util::prefer_huge_pages(data, size);
  if (answer.map != nullptr && answer.mapped >= size) {
    std::memcpy(data, answer.map, size);
    return array;
  }
  if (const int failure = quillory::util::read_all_at(fd, std::span(reinterpret_cast<std::uint8_t*>(data), size))) {
    g_object_unref(array);
    error = failure == EIO ? "the answer ended early" : std::string("the answer cannot be read: ") + std::strerror(failure);
    return nullptr;
  }
  return array;
}

void take_reply(GObject* source, GAsyncResult* result, PendingCall* pending) {
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (reply == nullptr) {
    call_done(pending->done, false,
              std::string("no answer from the program: ") + (error != nullptr ? error->message : "unknown error"),
              nullptr);
    if (error != nullptr) g_error_free(error);
  } else {
    GVariant* params = webkit_user_message_get_parameters(reply);
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE(quillory::app::kReplyParameters))) {
      call_done(pending->done, false, "the program's answer could not be read", nullptr);
    } else {
      gboolean ok = FALSE;
      const char* text = nullptr;
      guint64 size = 0;
      guint64 held = 0;
      g_variant_get(params, "(b&stt)", &ok, &text, &size, &held);
      JSCValue* bytes = nullptr;
      std::string read_error;
      if (pending->answer.fd >= 0) {
        struct stat st{};
        pending->answer.size = fstat(pending->answer.fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
      }
      if (ok && pending->answer.fd >= 0) {
        bytes = read_answer(jsc_value_get_context(pending->done), pending->answer, size, read_error);
      }
      if (!read_error.empty()) call_done(pending->done, false, read_error, nullptr);
      else call_done(pending->done, ok, text, bytes, held, held != 0 ? size : 0);
      if (bytes != nullptr) g_object_unref(bytes);
    }
    g_object_unref(reply);
  }
  g_object_unref(pending->done);
  // The memory keeps no plaintext once the program has the runs and the
  // page its answer: wiped (and kept for the next call) when idle.
  struct Wipe {
    MemoryFile answer;
    std::vector<MemoryFile> runs;
  };
  auto* wipe = new Wipe{pending->answer, std::move(pending->runs)};
  delete pending;
  if (wipe->answer.fd < 0 && wipe->runs.empty()) {
    delete wipe;
    return;
  }
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Wipe*>(data);
        if (w->answer.fd >= 0) give_back_answer_memory(w->answer);
        for (const MemoryFile& run : w->runs) give_back(g_spare_runs, kKeptRuns, run);
        delete w;
        return G_SOURCE_REMOVE;
      },
      wipe, nullptr);
}

// No exception may leave a callback of WebKit's (it would end the web
// process): a call whose handling threw is answered with an error.
void answer_thrown(JSCValue* done, const char* what) {
  try {
    call_done(done, false, what, nullptr);
  } catch (...) {
  }
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingCall*>(data);
  JSCValue* done = JSC_VALUE(g_object_ref(pending->done));
  try {
    take_reply(source, result, pending);
  } catch (...) {
    answer_thrown(done, "the program's answer could not be handed to the page");
  }
  g_object_unref(done);
}

// Copies one run of up to kCopiedRunLimit into kept memory: the memory
// (now the call's, to give back when answered), or one whose fd is -1.
MemoryFile copy_run(const void* data, gsize size, std::string& error) {
  MemoryFile run{-1, size};
  if (!g_spare_runs.empty()) {
    // The smallest mapping the run fits in, else the largest (which grows):
    // a small run does not take the memory a large one would fit in.
    const auto best = std::ranges::min_element(g_spare_runs, {}, [size](const MemoryFile& spare) {
      return spare.mapped >= size ? std::pair{0, spare.mapped} : std::pair{1, SIZE_MAX - spare.mapped};
    });
    run = *best;
    g_spare_runs.erase(best);
    run.size = size;
  } else {
    // Sealed against shrinking (it only ever grows), so that the program
    // may keep a mapping of it too.
    run.fd = memfd_create("quillory-call", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (run.fd >= 0) fcntl(run.fd, F_ADD_SEALS, F_SEAL_SHRINK);
  }
  if (run.fd >= 0 && run.mapped >= size) {
    std::memcpy(run.map, data, size);
    return run;
  }
  // Memory new or too small: written by the kernel, which makes its pages
  // without a fault each; it is mapped once kept.
  struct stat st{};
  if (run.fd < 0 || fstat(run.fd, &st) != 0 ||
      (static_cast<gsize>(st.st_size) < size && ftruncate(run.fd, static_cast<off_t>(size)) != 0) ||
      quillory::util::write_all_at(run.fd, std::span(static_cast<const std::uint8_t*>(data), size)) != 0) {
    error = errno_text("cannot pass bytes to the program");
    if (run.fd >= 0) close_memory_file(run);
    return MemoryFile{-1, 0};
  }
  return run;
}

// Copies one run into a new sealed memory file; its descriptor, or -1.
int seal_run(const void* data, gsize size, std::string& error) {
  const int fd = memfd_create("quillory-call", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    error = errno_text("cannot pass bytes to the program");
    return -1;
  }
  const auto fail = [&] {
    error = errno_text("cannot pass bytes to the program");
    close(fd);
    return -1;
  };
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      quillory::util::write_all_at(fd, std::span(static_cast<const std::uint8_t*>(data), size)) != 0) {
    return fail();
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return fail();
  return fd;
}

// The bytes of a run: a Uint8Array (its own window of its buffer) or an ArrayBuffer.
bool run_bytes(JSCValue* run, const void** data, gsize* size) {
  if (jsc_value_is_typed_array(run) && jsc_value_typed_array_get_type(run) == JSC_TYPED_ARRAY_UINT8) {
    gsize length = 0;
    *data = jsc_value_typed_array_get_data(run, &length);
    *size = jsc_value_typed_array_get_size(run);
    return true;
  }
  if (jsc_value_is_array_buffer(run)) {
    *data = jsc_value_array_buffer_get_data(run, size);
    return true;
  }
  return false;
}

void send_call(GPtrArray* args, gpointer page_id_ptr) {
  auto* cmd = static_cast<JSCValue*>(args->pdata[0]);
  auto* args_json = static_cast<JSCValue*>(args->pdata[1]);
  auto* secret = static_cast<JSCValue*>(args->pdata[2]);
  auto* runs = static_cast<JSCValue*>(args->pdata[3]);
  auto* want_bytes = static_cast<JSCValue*>(args->pdata[4]);
  auto* done = static_cast<JSCValue*>(args->pdata[5]);
  JSCContext* context = jsc_value_get_context(cmd);
  if (!jsc_value_is_function(done)) {
    jsc_context_throw(context, "the page channel needs a callback");
    return;
  }
  const auto page_id = *static_cast<guint64*>(page_id_ptr);
  WebKitWebPage* page = g_extension != nullptr ? webkit_web_extension_get_page(g_extension, page_id) : nullptr;
  if (page == nullptr || !jsc_value_is_string(cmd) || !jsc_value_is_string(args_json) ||
      !jsc_value_is_string(secret) || !jsc_value_is_array(runs)) {
    call_done(done, false, "a command call through the page channel is malformed", nullptr);
    return;
  }

  GUnixFDList* fds = g_unix_fd_list_new();
  GVariantBuilder sizes;
  g_variant_builder_init(&sizes, G_VARIANT_TYPE("at"));
  GVariantBuilder held_runs;
  g_variant_builder_init(&held_runs, G_VARIANT_TYPE("at"));
  JSCValue* length_value = jsc_value_object_get_property(runs, "length");
  const int count = jsc_value_to_int32(length_value);
  g_object_unref(length_value);
  std::string error;
  std::vector<MemoryFile> kept_runs;
  std::vector<std::uint64_t> run_sizes;
  for (int i = 0; i < count && run_sizes.size() <= quillory::commands::kMaxByteRuns; ++i) {
    JSCValue* run = jsc_value_object_get_property_at_index(runs, static_cast<guint>(i));
    const void* data = nullptr;
    gsize size = 0;
    // A held answer does not cross: it counts for nothing here.
    run_sizes.push_back(!jsc_value_is_number(run) && run_bytes(run, &data, &size) ? size : 0);
    g_object_unref(run);
  }
  if (auto too_much = quillory::commands::byte_runs_refusal(run_sizes)) error = std::move(*too_much);
  for (int i = 0; i < count && error.empty(); ++i) {
    JSCValue* run = jsc_value_object_get_property_at_index(runs, static_cast<guint>(i));
    const void* data = nullptr;
    gsize size = 0;
    if (jsc_value_is_number(run)) {
      const double number = jsc_value_to_double(run);
      if (!(number >= 1 && number <= 9007199254740991.0) || number != static_cast<double>(static_cast<std::uint64_t>(number))) {
        error = "byte run " + std::to_string(i) + " names no held answer";
      } else {
        g_variant_builder_add(&sizes, "t", guint64{0});
        g_variant_builder_add(&held_runs, "t", static_cast<guint64>(number));
      }
    } else if (!run_bytes(run, &data, &size)) {
      error = "byte run " + std::to_string(i) + " is neither a Uint8Array nor an ArrayBuffer";
    } else if (const MemoryFile memory = size <= quillory::app::kCopiedRunLimit ? copy_run(data, size, error)
                                                                             : MemoryFile{seal_run(data, size, error), size};
               memory.fd >= 0) {
      const bool copied = size <= quillory::app::kCopiedRunLimit;
      GError* append_error = nullptr;
      if (g_unix_fd_list_append(fds, memory.fd, &append_error) < 0) {
        error = std::string("cannot pass bytes to the program: ") + append_error->message;
        g_error_free(append_error);
      }
      if (copied) kept_runs.push_back(memory);
      else close(memory.fd);
      g_variant_builder_add(&sizes, "t", static_cast<guint64>(size));
      g_variant_builder_add(&held_runs, "t", guint64{0});
    }
    g_object_unref(run);
  }
  // The memory for a byte answer goes last (none for an answer the program holds).
  const bool hold_answer = jsc_value_is_string(want_bytes) && [&] {
    gchar* mode = jsc_value_to_string(want_bytes);
    const bool hold = g_strcmp0(mode, "hold") == 0;
    g_free(mode);
    return hold;
  }();
  const bool wants_bytes = hold_answer || (jsc_value_is_boolean(want_bytes) && jsc_value_to_boolean(want_bytes));
  MemoryFile answer{-1, 0};
  if (error.empty() && wants_bytes && !hold_answer) {
    answer = take_answer_memory(error);
    GError* append_error = nullptr;
    if (answer.fd >= 0 && g_unix_fd_list_append(fds, answer.fd, &append_error) < 0) {
      error = std::string("cannot make room for the answer: ") + append_error->message;
      g_error_free(append_error);
      give_back_answer_memory(answer);
      answer.fd = -1;
    }
  }
  if (!error.empty()) {
    g_variant_builder_clear(&sizes);
    g_variant_builder_clear(&held_runs);
    g_object_unref(fds);
    for (const MemoryFile& run : kept_runs) {
      wipe_memory(run.fd, run.size);
      close_memory_file(run);
    }
    call_done(done, false, error, nullptr);
    return;
  }

  gchar* cmd_text = jsc_value_to_string(cmd);
  gchar* json_text = jsc_value_to_string(args_json);
  gchar* secret_text = jsc_value_to_string(secret);
  GVariant* params = g_variant_new(quillory::app::kCallParameters, cmd_text, json_text, secret_text, static_cast<gboolean>(wants_bytes),
                                   static_cast<gboolean>(hold_answer), &sizes, &held_runs);
  g_free(cmd_text);
  g_free(json_text);
  g_free(secret_text);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(quillory::app::kCallMessage, params, fds);
  g_object_unref(fds);
  auto* pending = new PendingCall{page_id, JSC_VALUE(g_object_ref(done)), answer, std::move(kept_runs)};
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending);
}

void channel_call(GPtrArray* args, gpointer page_id_ptr) {
  if (args->len < 6) return;
  try {
    send_call(args, page_id_ptr);
  } catch (...) {
    auto* done = static_cast<JSCValue*>(args->pdata[5]);
    if (jsc_value_is_function(done)) answer_thrown(done, "the call could not be passed to the program");
  }
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  const gchar* uri = webkit_frame_get_uri(frame);
  const std::string address = uri != nullptr ? uri : "";
  if (address.size() <= g_page_origin.size() || !address.starts_with(g_page_origin) ||
      address[g_page_origin.size()] != '/') {
    return;
  }
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* page_id = new guint64(webkit_web_page_get_id(page));
  JSCValue* function = jsc_value_new_function_variadic(
      context, kFunctionName, G_CALLBACK(channel_call), page_id,
      [](gpointer data) { delete static_cast<guint64*>(data); }, G_TYPE_NONE);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, kFunctionName, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               GVariant* user_data) {
  g_extension = extension;
  if (user_data != nullptr && g_variant_is_of_type(user_data, G_VARIANT_TYPE_STRING)) {
    g_page_origin = g_variant_get_string(user_data, nullptr);
  }
  if (g_page_origin.empty()) return;  // no pages to serve
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
