// The tag inventory of a morphological analyzer: its parts of speech, the attributes that each part
// of speech carries with their defaults, and the values that each attribute may take. It is filled
// one stored line at a time and then only read. A malformed line is broken voice data and fatal to
// ParseLine; AddLine tells of it instead, so that lines can be checked before they are loaded.
//
// A line is TAB-separated KEY=VALUE fields, for example
//   POS=N<TAB>long_name=noun<TAB>attr=case,number:sg
//   attribute=case<TAB>values=nom,gen
//   attribute=case<TAB>value=nom<TAB>long_name=nominative
#pragma once

#include <map>
#include <string>
#include <vector>

namespace nlp::morphology {

struct AttributeValue {
  std::string name;       // As written in analyses.
  std::string long_name;  // The readable name; the name itself when the line gives none.
};

class Config {
 public:
  virtual ~Config() = default;

  // Adds one line; `line_num` is only for the messages. A later line for a part of speech replaces
  // its attributes.
  void ParseLine(const std::string& line, int line_num);

  // Adds one line as ParseLine does, but refuses a malformed line: returns false with the text that
  // ParseLine would end the process with in `error`. The refused line may have changed the tables
  // in part, so a caller that gets false discards the configuration.
  bool AddLine(const std::string& line, int line_num, std::string* error);

  // The attributes of a part of speech with their default values. An unknown one is fatal.
  const std::map<std::string, std::string>& GetAttributes(const std::string& pos) const;

  // The allowed values of each attribute, in the order read; "POS" lists the parts of speech.
  std::map<std::string, std::vector<AttributeValue>> attribute_values_;
  // Part of speech to its attributes and their defaults (possibly empty).
  std::map<std::string, std::map<std::string, std::string>> pos_attributes_;

 private:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  bool AddPartOfSpeech(const std::string& pos, const Fields& fields, int line_num,
                       std::string* error);
  bool AddAttributeValues(const std::string& attribute, const Fields& fields,
                          const std::string& line, int line_num, std::string* error);
};

}  // namespace nlp::morphology
