// The command-line style options with which a tagger or a model is opened, such as
// "-m accent.model --nbest=2".
#pragma once

#include <map>
#include <string>
#include <vector>

namespace speech::crf_tagger {

struct Option {
  const char* name;           // the long name, after "--"
  char short_name;            // the letter after "-"
  const char* default_value;  // null: none
  const char* argument;       // the argument's name in the help; null for a switch
  const char* description;
};

// The options of taggers and models.
const std::vector<Option>& TaggerOptions();

class Param {
 public:
  // The first argument is the command name. Every option's default is stored first. Fails, with
  // the reason in what(), on an unknown option, a missing value or a value given to a switch.
  bool open(int argc, const char* const* argv, const std::vector<Option>& options);

  // The same with the options in one text, cut at white space (at most 8192 bytes of it).
  bool open(const char* text, const std::vector<Option>& options);

  // A value converted, or 0, 0.0 or "" when the option is absent or does not convert.
  int getInt(const std::string& name) const;
  double getFloat(const std::string& name) const;
  std::string getString(const std::string& name) const;
  bool has(const std::string& name) const { return values_.count(name) != 0; }

  const std::vector<std::string>& rest() const { return rest_; }
  const std::string& command() const { return command_; }
  std::string help(const std::vector<Option>& options) const;
  const std::string& what() const { return what_; }

 private:
  bool fail(const std::string& text);

  std::map<std::string, std::string> values_;
  std::vector<std::string> rest_;
  std::string command_;
  std::string what_;
};

}  // namespace speech::crf_tagger
