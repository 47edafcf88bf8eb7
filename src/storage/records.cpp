/*
 * Turns database records into JSON through `to_json` overloads, which the JSON library finds
 * because they share the records' namespace. Each discards what `j` held, and ordered_json keeps
 * insertion order, so reordering the assignments reorders the output keys.
 */
#include "storage/records.h"

namespace quillory::storage {
namespace {

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& v) {
  // Presence decides, not content: 0 or an empty text is written as itself, and only nullopt
  // becomes null.
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const SavedFile& f) {
  j = nlohmann::ordered_json::object();
  j["id"] = f.id;
  j["kind"] = f.kind;
  j["original_name"] = f.original_name;
  j["stored_path"] = f.stored_path;
  j["mime"] = or_null(f.mime);
  j["size"] = f.size;
  j["created_at"] = f.created_at;
  j["folder_id"] = or_null(f.folder_id);
  j["metadata"] = or_null(f.metadata);
}

void to_json(nlohmann::ordered_json& j, const Folder& f) {
  j = nlohmann::ordered_json::object();
  j["id"] = f.id;
  j["name"] = f.name;
  j["parent_id"] = or_null(f.parent_id);
  j["category"] = or_null(f.category);
  j["created_at"] = f.created_at;
  j["updated_at"] = f.updated_at;
}

void to_json(nlohmann::ordered_json& j, const FolderShare& s) {
  j = nlohmann::ordered_json::object();
  j["folder_id"] = s.folder_id;
  j["principal"] = s.principal;
  j["permission"] = s.permission;
  j["created_at"] = s.created_at;
}

}  // namespace quillory::storage
