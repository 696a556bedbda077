#include "tests/support/lp/program_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>

#include "base/logging.h"

namespace optimization::trelp {
namespace {

// Without the locale, and "inf" or "-inf" for the infinities.
double Number(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  CHECK(error == std::errc() && end == text.data() + text.size()) << "not a number: " << text;
  return value;
}

std::string NumberText(double value) {
  if (value == kInfinity) return "inf";
  if (value == -kInfinity) return "-inf";
  char text[32];
  std::snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

class MpsReader {
 public:
  LinearProgram Read(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '*') continue;
      const std::vector<std::string> words = Words(line);
      if (words.empty()) continue;
      if (line[0] != ' ' && line[0] != '\t') {
        section_ = words[0];
        if (section_ == "NAME" && words.size() > 1) lp_.SetName(words[1]);
        continue;
      }
      ReadLine(words);
    }
    CHECK(section_ == "ENDATA") << "the MPS text ends in section " << section_;
    lp_.CleanUp();
    return lp_;
  }

 private:
  void ReadLine(const std::vector<std::string>& words) {
    if (section_ == "ROWS") return ReadRow(words);
    if (section_ == "COLUMNS" || section_ == "RHS" || section_ == "RANGES") {
      CHECK(words.size() == 3 || words.size() == 5) << "an MPS line of " << words.size();
      for (size_t k = 1; k + 1 < words.size(); k += 2) ReadEntry(words[0], words[k], words[k + 1]);
      return;
    }
    CHECK(section_ == "BOUNDS") << "unknown MPS section " << section_;
    ReadBound(words);
  }

  void ReadRow(const std::vector<std::string>& words) {
    CHECK(words.size() == 2) << "an MPS row of " << words.size() << " words";
    const std::string& kind = words[0];
    if (kind == "N") {
      if (objective_.empty()) objective_ = words[1];
      return;
    }
    const int row = lp_.FindOrCreateConstraint(words[1]);
    kinds_[row] = kind[0];
    if (kind == "E") lp_.SetConstraintBounds(row, {0.0, 0.0});
    if (kind == "G") lp_.SetConstraintBounds(row, {0.0, kInfinity});
    if (kind == "L") lp_.SetConstraintBounds(row, {-kInfinity, 0.0});
    CHECK(kind == "E" || kind == "G" || kind == "L") << "unknown MPS row kind " << kind;
  }

  void ReadEntry(const std::string& first, const std::string& row_name, const std::string& text) {
    const double value = Number(text);
    if (section_ == "COLUMNS") {
      const int col = Column(first);
      if (row_name == objective_) {
        lp_.SetObjectiveCoefficient(col, value);
      } else {
        lp_.SetCoefficient(Row(row_name), col, value);
      }
      return;
    }
    if (row_name == objective_) {
      if (section_ == "RHS") lp_.SetObjectiveOffset(-value);
      return;
    }
    const int row = Row(row_name);
    const char kind = kinds_.at(row);
    if (section_ == "RHS") {
      const Bounds bounds = lp_.ConstraintBounds(row);
      lp_.SetConstraintBounds(row, {bounds.HasLower() ? value : bounds.lower,
                                    bounds.HasUpper() ? value : bounds.upper});
      return;
    }
    // A range widens the row from its right-hand side, upwards for G rows and for E rows with a
    // positive range, downwards otherwise.
    const Bounds bounds = lp_.ConstraintBounds(row);
    const double rhs = kind == 'L' ? bounds.upper : bounds.lower;
    const bool upwards = kind == 'G' || (kind == 'E' && value > 0.0);
    const double width = std::abs(value);
    lp_.SetConstraintBounds(row, upwards ? Bounds{rhs, rhs + width} : Bounds{rhs - width, rhs});
  }

  void ReadBound(const std::vector<std::string>& words) {
    CHECK(words.size() == 3 || words.size() == 4) << "an MPS bound of " << words.size();
    const std::string& kind = words[0];
    const int col = Column(words[2]);
    Bounds bounds = lp_.VariableBounds(col);
    const double value = words.size() == 4 ? Number(words[3]) : 0.0;
    if (kind == "UP") {
      if (value < 0.0 && bounds.lower == 0.0) bounds.lower = -kInfinity;
      bounds.upper = value;
    } else if (kind == "LO") {
      bounds.lower = value;
    } else if (kind == "FX") {
      bounds = {value, value};
    } else if (kind == "FR") {
      bounds = {};
    } else if (kind == "MI") {
      bounds.lower = -kInfinity;
    } else if (kind == "PL") {
      bounds.upper = kInfinity;
    } else {
      LOG(FATAL) << "unknown MPS bound kind " << kind;
    }
    lp_.SetVariableBounds(col, bounds);
  }

  int Column(const std::string& name) {
    const int count = lp_.num_cols();
    const int col = lp_.FindOrCreateVariable(name);
    if (col == count) lp_.SetVariableBounds(col, {0.0, kInfinity});
    return col;
  }

  int Row(const std::string& name) {
    CHECK(kinds_.count(lp_.FindOrCreateConstraint(name)) == 1) << "unknown MPS row " << name;
    return lp_.FindOrCreateConstraint(name);
  }

  LinearProgram lp_;
  std::string section_;
  std::string objective_;
  std::map<int, char> kinds_;
};

// "[a, b, c]" or "[a, b]" as numbers.
std::vector<double> NumberList(std::string text) {
  CHECK(text.size() >= 2 && text.front() == '[' && text.back() == ']') << "not a list: " << text;
  text = text.substr(1, text.size() - 2);
  std::vector<double> numbers;
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    const std::vector<std::string> words = Words(item);
    CHECK(words.size() == 1) << "not a list item: " << item;
    numbers.push_back(Number(words[0]));
  }
  return numbers;
}

// What follows `key` in "key=value".
std::string Value(const std::string& word, const std::string& key) {
  CHECK(word.rfind(key + "=", 0) == 0) << "expected " << key << "= in " << word;
  return word.substr(key.size() + 1);
}

void ReadSmallLine(const std::string& line, LinearProgram& lp) {
  const size_t colon = line.find(':');
  CHECK(colon != std::string::npos) << "no colon in " << line;
  const std::string name = Words(line.substr(0, colon)).at(0);
  const std::string rest = line.substr(colon + 1);
  if (name[0] == 'x') {
    // "cost C in [L, U]"
    const size_t open = rest.find('[');
    const std::vector<std::string> words = Words(rest.substr(0, open));
    CHECK(words.size() == 3 && words[0] == "cost" && words[2] == "in") << "bad column " << line;
    const std::string list = rest.substr(open, rest.find(']') - open + 1);
    const std::vector<double> bounds = NumberList(list);
    CHECK(bounds.size() == 2) << "bad bounds in " << line;
    const int col = lp.CreateNewVariable();
    lp.SetObjectiveCoefficient(col, Number(words[1]));
    lp.SetVariableBounds(col, {bounds[0], bounds[1]});
    return;
  }
  // "L <= [a, b, ...] <= U"
  const size_t open = rest.find('['), close = rest.find(']');
  CHECK(name[0] == 'r' && open != std::string::npos && close != std::string::npos)
      << "bad row " << line;
  const std::vector<std::string> before = Words(rest.substr(0, open));
  const std::vector<std::string> after = Words(rest.substr(close + 1));
  CHECK(before.size() == 2 && after.size() == 2) << "bad row " << line;
  const std::vector<double> coefficients = NumberList(rest.substr(open, close - open + 1));
  CHECK(Size(coefficients) == lp.num_cols()) << "a row of the wrong length: " << line;
  const int row = lp.CreateNewConstraint();
  lp.SetConstraintBounds(row, {Number(before[0]), Number(after[1])});
  for (int col = 0; col < Size(coefficients); ++col) {
    lp.SetCoefficient(row, col, coefficients[col]);
  }
}

}  // namespace

LinearProgram ReadFreeMps(const std::string& text) { return MpsReader().Read(text); }

std::vector<SmallProgram> ReadSmallPrograms(const std::string& text) {
  std::vector<SmallProgram> programs;
  std::istringstream lines(text);
  bool heading = false;
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> words = Words(line);
    if (words.empty() || (words[0][0] == '#' && words[0] != "##")) continue;
    if (words[0] == "##") {
      CHECK(words.size() == 2) << "bad heading " << line;
      programs.push_back({words[1], 0, {}});
      heading = true;
      continue;
    }
    CHECK(!programs.empty()) << "a line before the first heading: " << line;
    SmallProgram& program = programs.back();
    if (heading) {
      CHECK(words.size() == 3 && (words[0] == "min" || words[0] == "max")) << "bad " << line;
      program.lp.SetMaximization(words[0] == "max");
      program.setting = static_cast<int>(Number(Value(words[1], "setting")));
      program.lp.SetObjectiveOffset(Number(Value(words[2], "offset")));
      heading = false;
      continue;
    }
    ReadSmallLine(line, program.lp);
  }
  for (SmallProgram& program : programs) program.lp.CleanUp();
  return programs;
}

std::string SmallProgramText(const std::string& name, int setting, const LinearProgram& lp) {
  std::string text = "## " + name + "\n";
  text += std::string(lp.maximize() ? "max" : "min") + " setting=" + std::to_string(setting) +
          " offset=" + NumberText(lp.objective_offset()) + "\n";
  for (int col = 0; col < lp.num_cols(); ++col) {
    const Bounds bounds = lp.VariableBounds(col);
    text += "  x" + std::to_string(col) + ": cost " + NumberText(lp.Cost(col)) + " in [" +
            NumberText(bounds.lower) + ", " + NumberText(bounds.upper) + "]\n";
  }
  const SparseMatrix& rows = lp.TransposeMatrix();
  for (int row = 0; row < lp.num_rows(); ++row) {
    DenseVector coefficients(lp.num_cols(), 0.0);
    for (const auto [col, a] : rows.column(row)) coefficients[col] = a;
    const Bounds bounds = lp.ConstraintBounds(row);
    text += "  r" + std::to_string(row) + ": " + NumberText(bounds.lower) + " <= [";
    for (int col = 0; col < lp.num_cols(); ++col) {
      text += (col > 0 ? ", " : "") + NumberText(coefficients[col]);
    }
    text += "] <= " + NumberText(bounds.upper) + "\n";
  }
  return text;
}

}  // namespace optimization::trelp
