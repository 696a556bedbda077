#include "vocalis/synthesis/linguistic/labels/context_label.h"

#include "base/strings.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {

std::vector<std::string> SplitUnitName(std::string_view unit_name) {
  return SplitString(unit_name, '-');
}

std::string LeftPhoneOf(std::string_view unit_name) {
  const std::vector<std::string> phones = SplitUnitName(unit_name);
  // A name made only of "-" stands for itself.
  return phones.empty() ? std::string(unit_name) : phones.front();
}

std::string RightPhoneOf(std::string_view unit_name) {
  const std::vector<std::string> phones = SplitUnitName(unit_name);
  return phones.empty() ? std::string(unit_name) : phones.back();
}

std::string TriphoneContext(std::string_view left, std::string_view centre,
                            std::string_view right) {
  std::string escaped(centre);
  ReplaceAll(escaped, "-", "__");
  return base::StrCat("^", left, "-", escaped, "+", right, "=");
}

std::string QuinphoneLabelHead(std::string_view outer_left, std::string_view head,
                               std::string_view outer_right) {
  return base::StrCat("<", outer_left, head, outer_right, ">");
}

std::string SanitizeLabelValue(std::string_view value) {
  std::string sanitized;
  sanitized.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '#':
        sanitized += '|';
        break;
      case '-':
        sanitized += '_';
        break;
      case '\'':
        sanitized += '~';
        break;
      case '*':
      case '?':
        break;
      default:
        sanitized += c;
    }
  }
  return sanitized;
}

void AppendLabelElement(std::string_view name, std::string_view value, std::string* label) {
  base::StrAppend(label, "/", name, ":", SanitizeLabelValue(value), ":");
}

std::string_view StreamLetter(std::string_view stream) {
  if (stream == "syllable") return "s";
  if (stream == "word") return "w";
  if (stream == "phrase") return "p";
  if (stream == "utterance") return "u";
  return "";
}

}  // namespace speech::fenra
