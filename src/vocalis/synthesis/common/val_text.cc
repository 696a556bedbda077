#include "vocalis/synthesis/common/val_text.h"

#include <algorithm>
#include <functional>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/common/tree_map.h"

namespace speech::fenra {
namespace {

constexpr char kBlanks[] = " \t";
constexpr int kDecimals = 6;

Val ParseNumber(const std::string& text) {
  if (IsIntString(text)) return Val(StringToInt(text));
  if (IsFloatString(text)) return Val(StringToFloat(text));
  return Val::Invalid();
}

// Reads the elements of a list. Returns what is wrong with the text, or null.
const char* ScanList(const std::string& text, std::vector<Val>* elements) {
  for (size_t start = 1, end;; start = end + 1) {
    if (start >= text.size()) return "it didnt end with a }";
    start = text.find_first_not_of(kBlanks, start);
    if (start == std::string::npos) return "failed to find closing }";
    if (text[start] == '}') return nullptr;

    if (IsUnescapedQuote(text, start)) {
      for (end = start + 1; !IsUnescapedQuote(text, end); ++end) {
        if (end >= text.size()) return "failed to find closing quote";
      }
      elements->emplace_back(UnescapeQuoted(text.substr(start + 1, end - start - 1)));
    } else {
      end = text.find_first_of(kBlanks, start);
      if (end == std::string::npos) return "failed to find end of a token";
      elements->push_back(ParseNumber(text.substr(start, end - start)));
      if (elements->back().type() == Val::TYPE_INVALID) return "unknown token type in list";
    }
  }
}

template <typename Accessor>
Val TypedList(const std::vector<Val>& elements, Accessor accessor) {
  std::vector<std::decay_t<std::invoke_result_t<Accessor, const Val&>>> values;
  for (const Val& element : elements) values.push_back(std::invoke(accessor, element));
  return Val(std::move(values));
}

Val ParseList(const std::string& text) {
  std::vector<Val> elements;
  if (const char* fault = ScanList(text, &elements)) {
    FENRA_LOG_ERROR("Failed to parse a val \"%s\", %s", text.c_str(), fault);
    return Val::Invalid();
  }
  const auto all_are = [&](Val::Type type) {
    return std::all_of(elements.begin(), elements.end(),
                       [&](const Val& element) { return element.type() == type; });
  };
  // The empty list counts as one of strings.
  if (all_are(Val::TYPE_STRING)) return TypedList(elements, &Val::AsString);
  if (all_are(Val::TYPE_INT)) return TypedList(elements, &Val::AsInt);
  if (all_are(Val::TYPE_FLOAT)) return TypedList(elements, &Val::AsFloat);
  return Val(std::move(elements));
}

template <typename T>
std::string ListToString(const std::vector<T>& elements) {
  std::string text = "{ ";
  for (const T& element : elements) text += ValToString(Val(element)) + " ";
  return text + "}";
}

std::string Placeholder(const char* article, const char* type) {
  FenraLog(kFenraWarning, "Val wrote %s %s, this can result in data loss", article, type);
  return std::string("[") + type + "] ";
}

}  // namespace

Val ParseVal(const std::string& text) {
  if (text.empty()) return Val();
  if (text.front() == '"') {
    std::string content = text;
    Unquote(content);
    return Val(std::move(content));
  }
  if (text.front() == '{' && text.back() == '}') return ParseList(text);
  if (IsIntString(text)) return Val(StringToInt(text));
  if (IsFloatString(text)) return Val(StringToFloat(text));
  if (text == "True" || text == "true" || text == "TRUE") return Val(true);
  if (text == "False" || text == "false" || text == "FALSE") return Val(false);
  if (text == "()") return Val(TreeMap());
  return Val::Invalid();
}

std::string ValToString(const Val& value) {
  switch (value.type()) {
    case Val::TYPE_INT:
      return Int64ToString(value.AsInt64());
    case Val::TYPE_FLOAT:
      return FloatToString(value.AsFloat(), kDecimals);
    case Val::TYPE_STRING:
      return QuoteEscaped(value.AsString());
    case Val::TYPE_BOOL:
      return value.AsBool() ? "true" : "false";
    case Val::TYPE_VAL_LIST:
      return ListToString(value.AsValList());
    case Val::TYPE_STRING_LIST:
      return ListToString(value.AsStringList());
    case Val::TYPE_FLOAT_LIST:
      return ListToString(value.AsFloatList());
    case Val::TYPE_INT_LIST:
      return ListToString(value.AsIntList());
    case Val::TYPE_UNSET:
      return Placeholder("an", "UNSET");
    case Val::TYPE_VOID:
      return Placeholder("a", "VOID");
    case Val::TYPE_FEATS:
      return Placeholder("a", "FEATS");
    case Val::TYPE_INVALID:
      break;
  }
  FENRA_LOG_ERROR("Invalid Val type in ToString");
  return "";
}

}  // namespace speech::fenra
