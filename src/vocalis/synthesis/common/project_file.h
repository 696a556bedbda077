// The files of a voice project, by name.
#pragma once

#include <string>
#include <string_view>

#include "vocalis/synthesis/common/tree_map.h"

namespace speech::fenra {

// Every operation on a name logs an error when the project does not define it.
class ProjectFile {
 public:
  ProjectFile() = default;

  // `directory` is put in front of paths as it stands, so it needs its closing slash.
  ProjectFile(TreeMap definitions, std::string directory)
      : definitions_(std::move(definitions)), directory_(std::move(directory)) {}

  const TreeMap& definitions() const { return definitions_; }

  bool Has(std::string_view name) const;

  // The text that the name stands for, or null.
  const char* GetString(std::string_view name) const;

  // What follows a leading '@'; else the value inside the project's directory.
  std::string ResolvePath(std::string_view value) const;

  // The resolved path that the name stands for, or the empty text.
  std::string GetPath(std::string_view name) const;

  // Opens that path in `file` for reading.
  bool Open(tts::FileResource& file, std::string_view name, int flags) const;

 private:
  TreeMap definitions_;
  std::string directory_;
};

}  // namespace speech::fenra
