#include "vocalis/synthesis/common/project_file.h"

#include "base/strings.h"
#include "vocalis/framework/file/file_resource.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {

bool ProjectFile::Has(std::string_view name) const {
  if (definitions_.Contains(name)) return true;
  FENRA_LOG_ERROR("Project file does not contain a definition for \"%s\"",
                  std::string(name).c_str());
  return false;
}

const char* ProjectFile::GetString(std::string_view name) const {
  return Has(name) ? definitions_.Get(name).AsString().c_str() : nullptr;
}

std::string ProjectFile::ResolvePath(std::string_view value) const {
  return FirstChar(value) == '@' ? std::string(value.substr(1)) : base::StrCat(directory_, value);
}

std::string ProjectFile::GetPath(std::string_view name) const {
  const char* value = GetString(name);
  return value != nullptr ? ResolvePath(value) : "";
}

bool ProjectFile::Open(tts::FileResource& file, std::string_view name, int flags) const {
  return Has(name) && file.open(GetPath(name), tts::FileResource::kRead, flags);
}

}  // namespace speech::fenra
