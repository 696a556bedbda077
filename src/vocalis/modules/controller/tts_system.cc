#include "vocalis/modules/controller/tts_system.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

std::string ProjectPath(const ProjectFile& project, const std::string& key) {
  return project.definitions().Contains(key) ? project.GetPath(key) : "";
}

bool TtsSystem::ReadProjectProto(const ProjectFile& project, const std::string& key,
                                 google::protobuf::Message* message) const {
  const std::unique_ptr<tts::FileResource> file = NewFileResource();
  if (!project.Open(*file, key, 0)) {
    // The resource's own description: a missing key, or a file that failed to open, leaves it
    // empty and the line ends in ""; an asset that failed to open is already named.
    FENRA_LOG_ERROR("Couldn't open \"%s\" from \"%s\"", key.c_str(), file->path().c_str());
    return false;
  }
  std::string bytes;
  if (file->ReadToString(&bytes) < 0) {
    FENRA_LOG_ERROR("Failed to read data from \"%s\"", file->path().c_str());
    return false;
  }
  if (!message->ParseFromString(bytes)) {
    FENRA_LOG_ERROR("Failed to parse %s proto from \"%s\"", message->GetTypeName().c_str(),
                    file->path().c_str());
    return false;
  }
  return true;
}

}  // namespace speech::fenra
