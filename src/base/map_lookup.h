// Look-ups that leave a map unchanged, and an insertion that must not replace anything.
#pragma once

#include "base/logging.h"

namespace base {

// A missing key is fatal.
template <typename Map>
const typename Map::mapped_type& LookupRequired(const Map& collection,
                                                const typename Map::key_type& key) {
  const auto it = collection.find(key);
  CHECK(it != collection.end()) << "Map key not found: " << key;
  return it->second;
}

// The stabiliser's frame selection reports its map checks under the map utilities' own source.
#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "util/qvt/map_util"

// The value under a key that must be present; a missing key is fatal.
template <typename Map>
auto& MapFindOrAbort(Map& collection, const typename Map::key_type& key) {
  const auto it = collection.find(key);
  CHECK(it != collection.end()) << "Map key not found: " << key;
  return it->second;
}

// Inserts a default value under a key that must be new, and returns it; a present key is fatal.
template <typename Map>
typename Map::mapped_type& MapInsertNewOrAbort(Map* collection, const typename Map::key_type& key) {
  const auto res = collection->emplace(key, typename Map::mapped_type());
  CHECK(res.second) << "duplicate key: " << key;
  return res.first->second;
}

#pragma pop_macro("LOG_SOURCE")

template <typename Map>
typename Map::mapped_type LookupOrDefault(const Map& collection, const typename Map::key_type& key,
                                          const typename Map::mapped_type& default_value) {
  const auto it = collection.find(key);
  return it != collection.end() ? it->second : default_value;
}

}  // namespace base
