// Reading and writing a TreeMap as the definitions of a params file.
#include "base/strings.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/file_utils.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/common/val_text.h"

namespace speech::fenra {
namespace {

// A header needs no fixed place, so any line that looks like part of one is skipped.
bool IsHeaderLine(std::string_view line) {
  return ContainsSubstring(line, "X_File") || base::StartsWith(line, "QuinteloVeskFile") ||
         ContainsSubstring(line, "Version 01");
}

// The first semicolon from `start` on that is not inside quotes, or npos.
size_t FindEndOfValue(std::string_view line, size_t start) {
  bool quoted = false;
  for (size_t i = start; i < line.size(); ++i) {
    if (line[i] == ';' && !quoted) return i;
    if (IsUnescapedQuote(line, i)) quoted = !quoted;
  }
  return std::string_view::npos;
}

bool Store(const std::string& path, Val value, TreeMap* map) {
  if (map->SetAtPath(path, std::move(value))) return true;
  FENRA_LOG_ERROR("Failed to parse path \"%s\"", path.c_str());
  return false;
}

bool Define(const std::string& path, const std::string& text, TreeMap* map,
            std::vector<TreeMap::Reference>* references) {
  if (FirstChar(text) == '$') {
    if (references != nullptr) references->push_back({path, text.substr(1)});
    return true;
  }
  Val value = ParseVal(text);
  if (value.type() == Val::TYPE_INVALID) {
    FENRA_LOG_ERROR("Failed to parse val \"%s\"", text.c_str());
    return false;
  }
  return Store(path, std::move(value), map);
}

// How many values the references of one file may copy in all: a map, each value within it, each
// element of a list and each 16 characters of a string count one. A reference may copy a map into
// itself, and each reference may copy the copies of earlier ones, so that every line could double
// the map, or copy a long list or string once more, and a few lines fill the memory. No voice comes
// near this.
constexpr size_t kMaxCopiedValues = 1 << 16;

size_t TextCost(const std::string& text) { return text.size() / 16; }

// Adds `value`, and all that a map or list of it holds, to `count`, giving up once the count passes
// `limit`.
void CountCopy(const Val& value, size_t limit, size_t* count) {
  ++*count;
  switch (value.type()) {
    case Val::TYPE_STRING:
      *count += TextCost(value.AsString());
      return;
    case Val::TYPE_VAL_LIST:
      for (const Val& element : value.AsValList()) {
        if (*count > limit) return;
        CountCopy(element, limit, count);
      }
      return;
    case Val::TYPE_STRING_LIST:
      for (const std::string& element : value.AsStringList()) {
        if (*count > limit) return;
        *count += 1 + TextCost(element);
      }
      return;
    case Val::TYPE_FLOAT_LIST:
      *count += value.AsFloatList().size();
      return;
    case Val::TYPE_INT_LIST:
      *count += value.AsIntList().size();
      return;
    default:
      break;
  }
  const TreeMap* map = value.AsMap();
  if (map == nullptr) return;
  for (auto entry = map->begin(); entry != map->end() && *count <= limit; ++entry) {
    CountCopy(entry->second, limit, count);
  }
}

void AppendDefinitions(const TreeMap& map, const std::string& prefix, std::string* text) {
  for (const auto& [key, value] : map) {
    const TreeMap* nested = value.AsMap();
    if (nested != nullptr && !nested->empty()) {
      AppendDefinitions(*nested, prefix + key + ".", text);
    } else {
      base::StrAppend(text, prefix, key, " ", nested ? "()" : ValToString(value), " ; ");
    }
  }
}

}  // namespace

bool TreeMap::ParseDefinitions(const std::string& line, TreeMap* map,
                               std::vector<Reference>* references) {
  std::string text = line;
  StripWhitespace(text);
  for (size_t start = 0;;) {
    start = text.find_first_not_of(" \t", start);
    if (start == std::string::npos || text[start] == '#') return true;
    const size_t path_end = text.find_first_of(" \t", start);
    const size_t value_end = FindEndOfValue(text, path_end);
    if (value_end == std::string::npos) {
      FENRA_LOG_ERROR("TreeMap definition does not end in ';' : \"%s\"", text.c_str());
      return false;
    }
    std::string value = text.substr(path_end, value_end - path_end);
    StripWhitespace(value);
    if (!Define(text.substr(start, path_end - start), value, map, references)) return false;
    start = value_end + 1;
  }
}

bool TreeMap::ReadParams(tts::FileResource& file) {
  std::vector<Reference> references;
  for (std::string line; ReadLine(file, &line);) {
    if (!IsHeaderLine(line) && !ParseDefinitions(line, this, &references)) {
      FENRA_LOG_ERROR("Failed to process tree map line \"%s\"", line.c_str());
      return false;
    }
  }
  size_t copied = 0;
  for (const auto& [path, target] : references) {
    const Val* value = FindAtPath(target);
    if (value == nullptr) {
      FENRA_LOG_ERROR("Tried to reference an unset feature in params file %s", target.c_str());
      return false;
    }
    CountCopy(*value, kMaxCopiedValues, &copied);
    if (copied > kMaxCopiedValues) {
      FENRA_LOG_ERROR("Tried to copy more than %zu values by references in params file %s",
                      kMaxCopiedValues, target.c_str());
      return false;
    }
    if (!Store(path, *value, this)) return false;
  }
  return true;
}

std::string TreeMap::ToString() const {
  std::string text;
  AppendDefinitions(*this, "", &text);
  return text;
}

void ParseKeyValueString(std::string_view text, TreeMap* map) {
  for (const std::string& piece : SplitString(text, ';')) {
    map->SetString(StringBeforeChar(piece, '='), StringAfterChar(piece, '='));
  }
}

}  // namespace speech::fenra
