#include "vocalis/morphology/config/config.h"

#include <sstream>

#include "base/logging.h"
#include "base/map_lookup.h"
#include "base/split.h"

namespace nlp::morphology {
namespace {

std::vector<std::string> SplitList(const std::string& text, char delimiter) {
  return base::Split(text, base::ByChar{delimiter}, base::kSkipEmpty);
}

// The text of a failed check, as the base library's checks write it.
std::string CheckFailed(const char* condition) {
  return std::string("Check failed: ") + condition + " ";
}

}  // namespace

void Config::ParseLine(const std::string& line, int line_num) {
  std::string error;
  if (!AddLine(line, line_num, &error)) LOG(FATAL) << error;
}

bool Config::AddLine(const std::string& line, int line_num, std::string* error) {
  Fields fields;
  if (!base::SplitStringIntoKeyValuePairs(line, "=", "\t", &fields)) {
    *error =
        CheckFailed("base::SplitStringIntoKeyValuePairs(line, \"=\", \"\\t\", &fields)") + line;
    return false;
  }
  for (const auto& [key, value] : fields) {
    if (key == "POS" || key == "pos") {
      if (!AddPartOfSpeech(value, fields, line_num, error)) return false;
    } else if (key == "attribute") {
      if (!AddAttributeValues(value, fields, line, line_num, error)) return false;
    }
  }
  return true;
}

const std::map<std::string, std::string>& Config::GetAttributes(const std::string& pos) const {
  return base::LookupRequired(pos_attributes_, pos);
}

bool Config::AddPartOfSpeech(const std::string& pos, const Fields& fields, int line_num,
                             std::string* error) {
  std::map<std::string, std::string>& attributes = pos_attributes_[pos];
  attributes.clear();
  std::string long_name;
  for (const auto& [key, value] : fields) {
    if (key == "long_name") {
      long_name = value;
    } else if (key == "attr" || key == "attributes") {
      const std::vector<std::string> items = SplitList(value, ',');
      for (size_t k = 0; k < items.size(); ++k) {
        const std::string& item = items[k];
        const char separator = item.find('=') != std::string::npos ? '=' : ':';
        const std::vector<std::string> pieces = SplitList(item, separator);
        if (pieces.empty() || pieces.size() > 2) {
          std::ostringstream text;
          text << line_num << ": Bad attribute " << k << " " << item;
          *error = text.str();
          return false;
        }
        attributes[pieces[0]] = pieces.size() == 2 ? pieces[1] : "";
      }
    }
  }
  if (long_name.empty()) long_name = pos;
  attribute_values_["POS"].push_back({pos, long_name});
  return true;
}

bool Config::AddAttributeValues(const std::string& attribute, const Fields& fields,
                                const std::string& line, int line_num, std::string* error) {
  AttributeValue attrib_value;
  std::vector<std::string> values;
  for (const auto& [key, value] : fields) {
    if (key == "long_name") {
      attrib_value.long_name = value;
    } else if (key == "value") {
      attrib_value.name = value;
    } else if (key == "values") {
      values = SplitList(value, ',');
    }
  }
  std::vector<AttributeValue>& allowed = attribute_values_[attribute];
  if (!values.empty()) {
    for (const std::string& value : values) allowed.push_back({value, value});
    return true;
  }
  if (attrib_value.name.empty()) {
    *error = CheckFailed("!attrib_value.name.empty()") +
             "missing attribute value in line_num: " + std::to_string(line_num) + "\n" + line;
    return false;
  }
  if (attrib_value.long_name.empty()) {
    *error = CheckFailed("!attrib_value.long_name.empty()") +
             "missing long name in line_num: " + std::to_string(line_num) + "\n" + line;
    return false;
  }
  allowed.push_back(attrib_value);
  return true;
}

}  // namespace nlp::morphology
