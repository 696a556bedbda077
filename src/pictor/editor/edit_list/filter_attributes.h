// The tags of an edit list's entries.
#pragma once

#include <algorithm>

#include "pictor/schemas/filter_params_base.pb.h"

namespace kelvra_editing_mobile {

inline bool HasFilterAttribute(const kelvra_editing_filters::FilterParams& entry,
                               kelvra_editing_filters::FilterAttribute attribute) {
  const auto& values = entry.attributes().values();
  return std::find(values.begin(), values.end(), attribute) != values.end();
}

// Adds the attribute unless the entry has it.
inline void AddFilterAttribute(kelvra_editing_filters::FilterParams* entry,
                               kelvra_editing_filters::FilterAttribute attribute) {
  if (!HasFilterAttribute(*entry, attribute)) entry->mutable_attributes()->add_values(attribute);
}

}  // namespace kelvra_editing_mobile
