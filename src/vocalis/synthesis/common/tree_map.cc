#include "vocalis/synthesis/common/tree_map.h"

#include <utility>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {
namespace {

// Moves the first key of a dotted path to `head`. False when the path is a plain key.
bool TakeHead(std::string_view* path, std::string_view* head) {
  const size_t dot = path->find('.');
  if (dot == std::string_view::npos) return false;
  *head = path->substr(0, dot);
  path->remove_prefix(dot + 1);
  return true;
}

const Val* FindOrComplain(const TreeMap& map, std::string_view key) {
  const Val* value = map.Find(key);
  if (value == nullptr) FENRA_LOG_ERROR("Feature '%s' not defined", std::string(key).c_str());
  return value;
}

void ComplainAboutAtomicValue(std::string_view key) {
  FENRA_LOG_ERROR("Tried to access atomic value as a feature: \"%s\"", std::string(key).c_str());
}

}  // namespace

TreeMap TreeMap::ViewOf(TreeMap& owner) {
  TreeMap view;
  view.viewed_entries_ = &owner.entries();
  return view;
}

bool TreeMap::Contains(std::string_view key) const {
  if (ContainsChar(key, '.')) {
    FENRA_LOG_ERROR("Dots are not supported in contains ('%s')!", std::string(key).c_str());
    return false;
  }
  return Find(key) != nullptr;
}

const Val* TreeMap::Find(std::string_view key) const {
  const auto entry = entries().find(key);
  return entry == end() ? nullptr : &entry->second;
}

const Val* TreeMap::Require(std::string_view key) const {
  const Val* value = Find(key);
  if (value == nullptr) FENRA_LOG_ERROR("Feature '%s' not defined!", std::string(key).c_str());
  return value;
}

const TreeMap* TreeMap::RequireMap(std::string_view key) const {
  const Val* value = Require(key);
  if (value == nullptr) return nullptr;
  if (value->AsMap() == nullptr) ComplainAboutAtomicValue(key);
  return value->AsMap();
}

const Val& TreeMap::Get(std::string_view key) const {
  const Val* value = Find(key);
  if (value == nullptr) FENRA_LOG_FATAL("Feature '%s' not defined!", std::string(key).c_str());
  return *value;
}

Val& TreeMap::Get(std::string_view key) { return const_cast<Val&>(std::as_const(*this).Get(key)); }

void TreeMap::SetVal(std::string_view key, Val value) {
  entries().insert_or_assign(std::string(key), std::move(value));
}

void TreeMap::Erase(std::string_view key) {
  if (const auto entry = entries().find(key); entry != end()) entries().erase(entry);
}

TreeMap* TreeMap::GetOrCreateSubMap(std::string_view key) {
  auto entry = entries().find(key);
  if (entry == end()) entry = entries().emplace(key, TreeMap()).first;
  // A key that holds a plain value has no map to give: that is said, and the result is null.
  TreeMap* map = entry->second.AsMap();
  if (map == nullptr) ComplainAboutAtomicValue(key);
  return map;
}

const Val* TreeMap::FindAtPath(std::string_view path) const {
  const TreeMap* map = this;
  for (std::string_view head; TakeHead(&path, &head);) {
    const Val* value = map->Find(head);
    map = value ? value->AsMap() : nullptr;
    if (map == nullptr) return nullptr;
  }
  return map->Find(path);
}

const Val* TreeMap::GetAtPath(std::string_view path) const {
  const TreeMap* map = this;
  for (std::string_view head; TakeHead(&path, &head);) {
    FindOrComplain(*map, head);
    map = map->Get(head).AsMap();
    // A head that holds a plain value has no map to look in: that is said, and there is no value.
    if (map == nullptr) {
      ComplainAboutAtomicValue(head);
      return nullptr;
    }
  }
  return FindOrComplain(*map, path);
}

bool TreeMap::GetBoolAtPath(std::string_view path) const {
  const Val* value = FindAtPath(path);
  return value != nullptr && value->type() == Val::TYPE_BOOL && value->AsBool();
}

bool TreeMap::SetAtPath(std::string_view path, Val value) {
  if (!owned()) FENRA_LOG_ERROR("Attempted to set value on an unowned features");
  TreeMap* map = this;
  for (std::string_view head; TakeHead(&path, &head);) {
    map = map->GetOrCreateSubMap(head);
    if (map == nullptr) return false;
  }
  map->SetVal(path, std::move(value));
  return true;
}

void TreeMap::Merge(const TreeMap& other) {
  if (owned()) {
    MergeEntries(other);
  } else {
    FENRA_LOG_ERROR("Cannot merge into unowned features");
  }
}

void TreeMap::MergeEntries(const TreeMap& other) {
  for (const auto& [key, value] : other) {
    // Maps merge into maps. Anything else is copied over what the key held, also a map over a
    // plain value, which has no map to merge into; a key that was absent receives a copy of the
    // whole nested map, as merging into a new empty one would give.
    Val& target = entries()[key];
    if (target.AsMap() != nullptr && value.AsMap() != nullptr) {
      target.AsMap()->MergeEntries(*value.AsMap());
    } else {
      target = value;
    }
  }
}

bool TreeMap::DeepCopy(const TreeMap& other) {
  if (!empty()) {
    FENRA_LOG_ERROR("Cannot use deepcopy to append");
    return false;
  }
  *this = other;
  return true;
}

void TreeMap::Clear() {
  if (owned()) {
    own_entries_.clear();
  } else {
    FENRA_LOG_ERROR("Attempted to clear an unowned feature");
  }
}

}  // namespace speech::fenra
