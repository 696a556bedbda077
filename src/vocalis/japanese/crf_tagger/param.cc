#include "vocalis/japanese/crf_tagger/param.h"

#include <algorithm>
#include <cstring>

#include "base/numbers.h"
#include "base/strings.h"

namespace speech::crf_tagger {
namespace {

constexpr size_t kMaxOptionText = 8192;

const Option* FindLong(const std::vector<Option>& options, const std::string& name) {
  for (const Option& option : options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const Option* FindShort(const std::vector<Option>& options, char letter) {
  for (const Option& option : options) {
    if (option.short_name == letter) return &option;
  }
  return nullptr;
}

std::string Quoted(const std::string& argument) { return "`" + argument + "`"; }

}  // namespace

const std::vector<Option>& TaggerOptions() {
  static const std::vector<Option> options = {
      {"model", 'm', nullptr, "FILE", "set FILE for model file"},
      {"nbest", 'n', "0", "INT", "output n-best results"},
      {"verbose", 'v', "0", "INT", "set INT for verbose level"},
      {"cost-factor", 'c', "1.0", "FLOAT", "set cost factor"},
      {"output", 'o', nullptr, "FILE", "use FILE as output file"},
      {"version", 'v', nullptr, nullptr, "show the version and exit"},
      {"help", 'h', nullptr, nullptr, "show this help and exit"},
  };
  return options;
}

bool Param::fail(const std::string& text) {
  what_ = text;
  return false;
}

bool Param::open(int argc, const char* const* argv, const std::vector<Option>& options) {
  if (argc <= 0) {
    command_ = "unknown";
    return true;
  }
  command_ = argv[0];
  for (const Option& option : options) {
    if (option.default_value != nullptr) values_[option.name] = option.default_value;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.empty() || argument[0] != '-') {
      rest_.push_back(argument);
      continue;
    }
    if (argument == "--") return true;
    if (argument == "-") continue;

    if (argument[1] == '-') {
      const size_t equals = argument.find('=');
      const std::string name =
          argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const Option* option = FindLong(options, name);
      if (option == nullptr) return fail("unrecognized option " + Quoted(argument));
      if (option->argument == nullptr) {
        if (equals != std::string::npos) {
          return fail(Quoted(argument) + " doesn't allow an argument");
        }
        values_[option->name] = "1";
        continue;
      }
      std::string value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      if (value.empty()) return fail(Quoted(argument) + " requires an argument");
      values_[option->name] = value;
      continue;
    }

    const Option* option = FindShort(options, argument[1]);
    if (option == nullptr) return fail("unrecognized option " + Quoted(argument));
    const std::string attached = argument.substr(2);
    if (option->argument == nullptr) {
      if (!attached.empty()) return fail(Quoted(argument) + " doesn't allow an argument");
      values_[option->name] = "1";
      continue;
    }
    std::string value = attached;
    if (value.empty() && i + 1 < argc) value = argv[++i];
    if (value.empty()) return fail(Quoted(argument) + " requires an argument");
    values_[option->name] = value;
  }
  return true;
}

bool Param::open(const char* text, const std::vector<Option>& options) {
  const std::string copy(text, strnlen(text, kMaxOptionText));
  std::vector<std::string> words = {"crf_tagger"};
  size_t start = 0;
  while (start < copy.size()) {
    while (start < copy.size() && base::IsAsciiSpace(copy[start])) ++start;
    size_t end = start;
    while (end < copy.size() && !base::IsAsciiSpace(copy[end])) ++end;
    if (end > start) words.push_back(copy.substr(start, end - start));
    start = end;
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  return open(static_cast<int>(argv.size()), argv.data(), options);
}

int Param::getInt(const std::string& name) const {
  int32_t value = 0;
  return base::ParseInt32(getString(name), &value) ? value : 0;
}

double Param::getFloat(const std::string& name) const {
  double value = 0;
  return base::ParseDouble(getString(name), &value) ? value : 0.0;
}

std::string Param::getString(const std::string& name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? std::string() : found->second;
}

std::string Param::help(const std::vector<Option>& options) const {
  std::string text = "Usage: " + command_ + " [options] files\n";
  for (const Option& option : options) {
    std::string line = std::string(" -") + option.short_name + ", --" + option.name;
    if (option.argument != nullptr) line += std::string("=") + option.argument;
    line.resize(std::max<size_t>(line.size() + 1, 26), ' ');
    text += line + option.description + "\n";
  }
  return text;
}

}  // namespace speech::crf_tagger
