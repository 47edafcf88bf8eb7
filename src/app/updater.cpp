/*
 * Finds, downloads, verifies and installs a new version of the program. check() asks the
 * configured endpoints in turn and stores an offered release in updates_ under a fresh resource
 * id, which the later commands name. download() streams the package into a staged file beside the
 * program and marks it verified only after its signature and program header pass; install()
 * commits nothing but such a file. The network steps are chains of callbacks, each handing a
 * heap-allocated state object to the next, and the outcome goes to the caller's reply.
 */
#include "app/updater.h"

#include <elf.h>

#include <fstream>

#include "app/app_config.h"
#include "app/events.h"
#include "app/stream_reader.h"
#include "runtime/resource_ids.h"
#include "util/result.h"

namespace quillory::app {

// One offered release. updates_ and a running Download share it, so closing its id during a
// download does not free it under the callbacks. `busy` is true from the start of a download until
// just before its reply, and `verified` is empty during that time.
struct Updater::Update {
  std::uint64_t rid = 0;
  Release release;
  bool busy = false;
  std::optional<StagedFile> verified;  // the downloaded, verified package
};

namespace {

constexpr const char* kNoKey =
    "updates are not configured in this build: it carries no update signing key";

using Fetched = std::expected<std::pair<unsigned, std::string>, std::string>;
using UpdatePtr = std::shared_ptr<Updater::Update>;

// State of one small GET. It travels as a raw pointer through libsoup and read_stream(), and the
// callback that ends the request takes it back into a unique_ptr, which also releases the message.
struct SmallGet {
  SoupMessage* message;
  std::string body;
  std::move_only_function<void(Fetched)> done;
  ~SmallGet() { g_object_unref(message); }
};

// What a small GET fetched once its body was read.
[[nodiscard]] Fetched fetched(SmallGet& get, std::expected<void, std::string> read) {
  TRY(read);
  // An HTTP error status still counts as fetched here; check_endpoint() judges the status.
  return std::make_pair(soup_message_get_status(get.message), std::move(get.body));
}

void on_small_sent(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<SmallGet> get(static_cast<SmallGet*>(data));
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (stream == nullptr) return get->done(std::unexpected(take_error_text(error)));
  // Both callbacks below need the state, and ChunkSink is a std::function, which cannot hold a
  // move-only unique_ptr. The raw pointer is owned by the end callback, which read_stream() calls
  // once.
  SmallGet* raw = get.release();
  read_stream(
      stream, nullptr,
      [raw](GBytes* chunk) -> std::expected<void, std::string> {
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
        // Tested before appending, so the body never grows beyond the limit, whatever length the
        // server announced.
        if (raw->body.size() + size > kMaxManifestSize) return std::unexpected("the release manifest is too large");
        raw->body.append(bytes, size);
        return {};
      },
      [raw](std::expected<void, std::string> read) {
        std::unique_ptr<SmallGet> owned(raw);
        owned->done(fetched(*owned, std::move(read)));
      });
  // read_stream() holds a reference of its own, so this one can go while the read is still
  // running.
  g_object_unref(stream);
}

// GET of a small JSON document: the status and the body, or the transport error.
void get_small(SoupSession* session, const std::string& url, std::move_only_function<void(Fetched)> done) {
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (message == nullptr) return done(std::unexpected("invalid address " + url));
  soup_message_headers_replace(soup_message_get_request_headers(message), "Accept", "application/json");
  auto* get = new SmallGet{message, {}, std::move(done)};
  soup_session_send_async(session, message, G_PRIORITY_DEFAULT, nullptr, on_small_sent, get);
}

// The answer for the page. An absent date or absent notes become null, so the keys are there in
// either case.
Json describe(const Updater::Update& update, const SemVer& current) {
  Json out;
  out["rid"] = update.rid;
  out["currentVersion"] = current.text();
  out["version"] = update.release.version_text;
  out["date"] = update.release.pub_date ? Json(*update.release.pub_date) : Json(nullptr);
  out["body"] = update.release.notes ? Json(*update.release.notes) : Json(nullptr);
  out["rawJson"] = update.release.raw;
  return out;
}

// State of one package download, passed along like SmallGet. It holds its own copy of the key and
// a share in the update, so its callbacks do not reach into the Updater.
struct Download {
  UpdatePtr update;
  Updater::Progress progress;
  PluginReply reply;
  StagedFile staged;
  MinisignPublicKey key;
  SoupMessage* message = nullptr;
  std::uint64_t received = 0;

  ~Download() {
    if (message != nullptr) g_object_unref(message);
  }

  void fail(const std::string& text) {
    // Cleared before the reply, so that code run by the reply can start the download again.
    update->busy = false;
    reply(std::unexpected(text));
  }
};

// Runs once the whole package has arrived. "Finished" therefore means the transfer ended, and a
// failed check may still follow it as the command's error. The staged file is finished before it
// is verified, since the signature check reads it back by its path. An early return leaves
// `verified` empty, so install() refuses the update.
void finish_download(std::unique_ptr<Download> d) {
  d->progress(Json{{"event", "Finished"}});
  if (auto ok = d->staged.finish(); !ok) return d->fail("the update could not be saved: " + ok.error());
  auto signature = MinisignSignature::parse(d->update->release.signature);
  if (!signature) return d->fail("the update package's signature is not valid: " + signature.error());
  if (auto ok = minisign_verify_file(d->key, *signature, d->staged.path()); !ok) {
    return d->fail("the update package's signature does not verify: " + ok.error());
  }
  if (auto ok = check_program_file(d->staged.path()); !ok) return d->fail(ok.error());
  // Set before the reply, because download_and_install() calls install() from inside that reply,
  // and install() refuses an update that is busy or has no verified file.
  d->update->verified = std::move(d->staged);
  d->update->busy = false;
  d->reply(Json(nullptr));
}

void on_package_sent(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Download> d(static_cast<Download*>(data));
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (stream == nullptr) return d->fail("the update package could not be downloaded: " + take_error_text(error));
  const unsigned status = soup_message_get_status(d->message);
  // An error page also arrives as a readable stream, so the status is checked before anything is
  // written to the staged file.
  if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
    g_object_unref(stream);
    const char* reason = soup_message_get_reason_phrase(d->message);
    return d->fail("the update package could not be downloaded: HTTP " + std::to_string(status) + " " +
                   (reason != nullptr ? reason : ""));
  }
  // libsoup gives 0 when the header is absent; the page then gets null as contentLength. A stated
  // length over the limit ends the download before the first byte is read.
  const goffset length = soup_message_headers_get_content_length(soup_message_get_response_headers(d->message));
  if (length > 0 && static_cast<std::uint64_t>(length) > kMaxPackageSize) {
    g_object_unref(stream);
    return d->fail("the update package is larger than 1 GiB");
  }
  d->progress(Json{{"event", "Started"}, {"data", {{"contentLength", length > 0 ? Json(length) : Json(nullptr)}}}});
  Download* raw = d.release();
  read_stream(
      stream, nullptr,
      [raw](GBytes* chunk) -> std::expected<void, std::string> {
        gsize size = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
        // Counts the bytes that really arrive, so the limit also holds when no length was stated.
        // The test comes before the write, so the chunk that crosses it is not saved.
        raw->received += size;
        if (raw->received > kMaxPackageSize) return std::unexpected("the update package is larger than 1 GiB");
        TRY(raw->staged.write(std::span(bytes, size)));
        raw->progress(Json{{"event", "Progress"}, {"data", {{"chunkLength", size}}}});
        return {};
      },
      [raw](std::expected<void, std::string> read) {
        std::unique_ptr<Download> owned(raw);
        if (!read) return owned->fail("the update package could not be downloaded: " + read.error());
        finish_download(std::move(owned));
      });
  g_object_unref(stream);
}

}  // namespace

// Checks from the first 20 bytes (EI_NIDENT is 16, plus 4) that the file is an ELF program for the
// processor this build was compiled for. A shorter file fails the count and is reported as not
// being a Linux program. On x86-64 the bytes at offsets 18 and 19 are 0x3E and 0x00, which give
// 62, EM_X86_64.
std::expected<void, std::string> check_program_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[EI_NIDENT + 4] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const bool elf = in.gcount() == static_cast<std::streamsize>(sizeof header) && header[EI_MAG0] == ELFMAG0 &&
                   header[EI_MAG1] == ELFMAG1 && header[EI_MAG2] == ELFMAG2 && header[EI_MAG3] == ELFMAG3;
  if (!elf) return std::unexpected("the update package is not a Linux program");
  // e_machine follows e_ident and the 2-byte e_type, in the file's byte order (little-endian here).
  const unsigned machine = header[EI_NIDENT + 2] | (header[EI_NIDENT + 3] << 8);
#if defined(__x86_64__)
  const bool ours = header[EI_CLASS] == ELFCLASS64 && machine == EM_X86_64;
#elif defined(__aarch64__)
  const bool ours = header[EI_CLASS] == ELFCLASS64 && machine == EM_AARCH64;
#else
  const bool ours = true;
#endif
  // The byte order is tested as well, since `machine` was put together on the assumption of a
  // little-endian file.
  if (!ours || header[EI_DATA] != ELFDATA2LSB) {
    return std::unexpected("the update package is a program for another kind of computer");
  }
  return {};
}

Updater::Updater(UpdaterSettings settings)
    : settings_(std::move(settings)),
      session_(soup_session_new_with_options("user-agent", settings_.user_agent.c_str(), "proxy-resolver",
                                             g_proxy_resolver_get_default(), nullptr)) {}

Updater::~Updater() {
  soup_session_abort(session_);
  g_object_unref(session_);
}

// Without a public key no request is made at all, since a package found could not be verified.
void Updater::check(PluginReply reply) {
  if (!settings_.public_key) return reply(std::unexpected(kNoKey));
  if (settings_.endpoints.empty()) return reply(std::unexpected("update check failed: no update endpoint"));
  check_endpoint(0, "", std::move(reply));
}

// Tries the endpoint at `index` and, on a failure, calls itself with the next one, so `last_error`
// holds just the latest failure. The first usable answer ends the search, even when it offers
// nothing. With two endpoints, if the first answers HTTP 500 and the second 204, the reply is
// null; if the second fails as well, the reply carries the second's error.
void Updater::check_endpoint(std::size_t index, std::string last_error, PluginReply reply) {
  if (index >= settings_.endpoints.size()) return reply(std::unexpected("update check failed: " + last_error));
  const std::string endpoint = settings_.endpoints[index];
  if (!is_acceptable_feed_address(endpoint)) {
    return check_endpoint(index + 1, "the endpoint " + endpoint + " is not an https address", std::move(reply));
  }
  get_small(session_, endpoint,
            [this, alive = std::weak_ptr<int>(alive_), index, endpoint, reply = std::move(reply)](Fetched got) mutable {
              // The answer can arrive after the Updater is gone. The weak pointer tells so, and
              // nothing of `this` may be touched before this test.
              if (!alive.lock()) return;
              if (!got) return check_endpoint(index + 1, got.error(), std::move(reply));
              const auto& [status, body] = *got;
              if (status == SOUP_STATUS_NO_CONTENT) return reply(Json(nullptr));
              if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
                return check_endpoint(index + 1, "the feed answered HTTP " + std::to_string(status), std::move(reply));
              }
              auto release = parse_release_manifest(body, settings_.platform_key);
              if (!release) return check_endpoint(index + 1, release.error(), std::move(reply));
              if (!offers_update(*release, settings_.current_version)) return reply(Json(nullptr));
              auto update = std::make_shared<Update>();
              update->rid = runtime::next_resource_id();
              update->release = std::move(*release);
              // Kept until install() succeeds or close() is called; a repeated check adds another
              // entry with its own id.
              updates_[update->rid] = update;
              reply(describe(*update, settings_.current_version));
            });
}

// Starts a download for an id that check() handed out. The staged file is created before the
// request is sent, so an installation folder that cannot be written to is reported without
// fetching anything. It lies beside the target, which is the configured one or else the running
// program.
void Updater::download(std::uint64_t rid, Progress progress, PluginReply reply) {
  const auto it = updates_.find(rid);
  if (it == updates_.end()) return reply(std::unexpected("no update with id " + std::to_string(rid)));
  UpdatePtr update = it->second;
  if (update->busy) return reply(std::unexpected("the update is already being downloaded"));
  if (!settings_.public_key) return reply(std::unexpected(kNoKey));
  if (!is_acceptable_feed_address(update->release.url)) {
    return reply(std::unexpected("the update package address " + update->release.url + " is not an https address"));
  }
  std::filesystem::path target;
  if (settings_.install_target) {
    target = *settings_.install_target;
  } else {
    auto running = running_program_path();
    if (!running) return reply(std::unexpected("the update cannot be installed: " + running.error()));
    target = *running;
  }
  auto staged = StagedFile::create_beside(target);
  if (!staged) {
    return reply(std::unexpected("the update cannot be installed: " + staged.error() +
                                 "; an installation the user cannot change is updated by the system's package manager"));
  }
  SoupMessage* message = soup_message_new("GET", update->release.url.c_str());
  if (message == nullptr) return reply(std::unexpected("invalid update package address " + update->release.url));
  // Set only after the last early return, since nothing would clear it on those paths. From here
  // on_package_sent() and what follows it clear it.
  update->busy = true;
  // A package from an earlier download is dropped, so install() cannot use it if this download
  // fails.
  update->verified.reset();
  auto* d = new Download{update, std::move(progress), std::move(reply), std::move(*staged), *settings_.public_key,
                         message};
  soup_session_send_async(session_, message, G_PRIORITY_DEFAULT, nullptr, on_package_sent, d);
}

// Puts the verified package in place. The commit is tried once: `verified` is emptied whatever the
// result, so after a failure the package has to be downloaded again. The update then keeps its id,
// while a success removes it from the table.
void Updater::install(std::uint64_t rid, PluginReply reply) {
  const auto it = updates_.find(rid);
  if (it == updates_.end()) return reply(std::unexpected("no update with id " + std::to_string(rid)));
  UpdatePtr update = it->second;
  if (update->busy) return reply(std::unexpected("the update is still being downloaded"));
  if (!update->verified) return reply(std::unexpected("the update has not been downloaded"));
  auto done = update->verified->commit();
  update->verified.reset();
  if (!done) return reply(std::unexpected("the update could not be installed: " + done.error()));
  updates_.erase(rid);
  reply(Json(nullptr));
}

// Chains the two commands by giving download() a reply that goes on to install(). A failed
// download is passed on unchanged. If the id was closed in the meantime, the download still ends
// normally and install() answers that there is no such update.
void Updater::download_and_install(std::uint64_t rid, Progress progress, PluginReply reply) {
  download(rid, std::move(progress),
           [this, alive = std::weak_ptr<int>(alive_), rid, reply = std::move(reply)](Reply downloaded) mutable {
             if (!downloaded || !alive.lock()) return reply(std::move(downloaded));
             install(rid, std::move(reply));
           });
}

// Drops only the table's share; a download in progress keeps the update alive until it ends.
bool Updater::close(std::uint64_t rid) { return updates_.erase(rid) > 0; }

void Updater::register_commands(PluginHost& host, EventHub& events) {
  const auto progress_to = [&events](const Json& args) -> Progress {
    const auto it = args.find("onEvent");
    // Progress is optional: without an unsigned channel number the messages go to a function that
    // ignores them, and the download itself runs the same.
    if (it == args.end() || !it->is_number_unsigned()) return [](const Json&) {};
    const std::uint64_t channel = it->get<std::uint64_t>();
    return [&events, channel](const Json& message) { events.send_to_channel(channel, message); };
  };
  host.add_answering_later("plugin:updater|check", [this](const Json&, PluginReply reply) -> Started {
    check(std::move(reply));
    return {};
  });
  // The commands on an update that a check found, named by its rid.
  const auto on_update = [&host](const char* name, auto run) {
    host.add_answering_later(name, [name, run](const Json& args, PluginReply reply) -> Started {
      // When the id cannot be read, TRY returns the error as the command's Started result and
      // `run` is not called.
      const std::uint64_t rid = TRY(id_arg(args, "rid", name));
      run(rid, args, std::move(reply));
      return {};
    });
  };
  on_update("plugin:updater|download", [this, progress_to](std::uint64_t rid, const Json& args, PluginReply reply) {
    download(rid, progress_to(args), std::move(reply));
  });
  on_update("plugin:updater|install",
            [this](std::uint64_t rid, const Json&, PluginReply reply) { install(rid, std::move(reply)); });
  on_update("plugin:updater|download_and_install",
            [this, progress_to](std::uint64_t rid, const Json& args, PluginReply reply) {
              download_and_install(rid, progress_to(args), std::move(reply));
            });
}

}  // namespace quillory::app
