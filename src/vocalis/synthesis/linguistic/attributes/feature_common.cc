#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/val_text.h"
#include "vocalis/synthesis/linguistic/attributes/feature_functions.h"

namespace speech::fenra::features {

const LinguisticItem* Ancestor(const LinguisticItem& item, int generations) {
  const LinguisticItem* ancestor = &item;
  for (int i = 0; i < generations && ancestor != nullptr; ++i) ancestor = ancestor->parent();
  return ancestor;
}

bool FailWithDump(const char* message, const LinguisticItem* item) {
  FENRA_LOG_ERROR("%s Item dump: %s", message, ItemToString(item).c_str());
  return false;
}

int PositionAmongDescendants(const LinguisticItem& container, int depth,
                             const LinguisticItem& item) {
  int position = 0;
  bool found = false;
  ForEachDescendant(container, depth, [&](const LinguisticItem* descendant) {
    ++position;
    found = descendant == &item;
    return !found;
  });
  return found ? position : 0;
}

int PositionAmongDaughters(const LinguisticItem& container, const LinguisticItem& item) {
  return PositionAmongDescendants(container, 1, item);
}

std::string ValueText(const Val& value) {
  switch (value.type()) {
    case Val::TYPE_STRING:
      return value.AsString();
    case Val::TYPE_BOOL:
      return value.AsBool() ? "true" : "false";
    default:
      return ValToString(value);
  }
}

}  // namespace speech::fenra::features
