// The lines of a captured log that hold a text, for tests that pin where a line comes from.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace optimization::trelp {

inline std::vector<std::string> LogLinesWith(const std::string& log, const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(log);
  for (std::string line; std::getline(stream, line);) {
    if (line.find(text) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Whether a line of standard error, "native : " and then the source's base name, the line number
// and the text, was written under the given source.
inline bool LoggedUnder(const std::string& line, const std::string& source) {
  return line.rfind("native : " + source + ":", 0) == 0;
}

}  // namespace optimization::trelp
