// Look-ups that leave a map unchanged.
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

template <typename Map>
typename Map::mapped_type LookupOrDefault(const Map& collection, const typename Map::key_type& key,
                                          const typename Map::mapped_type& default_value) {
  const auto it = collection.find(key);
  return it != collection.end() ? it->second : default_value;
}

}  // namespace base
