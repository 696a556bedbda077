// Small readers shared by the searches.
#pragma once

#include "vocalis/synthesis/common/tree_map.h"

namespace speech::fenra {

// Where the searches leave the chosen units on each target item.
inline constexpr char kBestPathKey[] = "path_0";

// A switch of the configuration: set only when the key holds a bool that is true.
inline bool IsSet(const TreeMap& config, std::string_view key) {
  const Val* value = config.Find(key);
  return value != nullptr && value->type() == Val::TYPE_BOOL && value->AsBool();
}

}  // namespace speech::fenra
