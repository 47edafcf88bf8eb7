// The records of the document index, the folder tree and folder shares, as
// the database stores them and the commands answer them. Each serialises to
// a JSON object with snake_case keys in the order of its fields; an absent
// optional value is written as null, never left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quillory::storage {

// One `files` row: an upload sealed on disk under the device key.
struct SavedFile {
  std::int64_t id = 0;
  std::string kind;           // "image" or "document"
  std::string original_name;  // the name the user gave
  std::string stored_path;    // relative to the data folder: uploads/<documents|images>/<uuid>.bin
  std::optional<std::string> mime;
  std::int64_t size = 0;  // plaintext bytes
  std::string created_at;
  std::optional<std::int64_t> folder_id;
  std::optional<std::string> metadata;  // free text of the web interface
};

// One `folders` row.
struct Folder {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::int64_t> parent_id;
  std::optional<std::string> category;  // at most one folder per category
  std::string created_at;
  std::string updated_at;
};

// One `folder_shares` row.
struct FolderShare {
  std::int64_t folder_id = 0;
  std::string principal;
  std::string permission;
  std::string created_at;
};

void to_json(nlohmann::ordered_json& j, const SavedFile& f);
void to_json(nlohmann::ordered_json& j, const Folder& f);
void to_json(nlohmann::ordered_json& j, const FolderShare& s);

}  // namespace quillory::storage
