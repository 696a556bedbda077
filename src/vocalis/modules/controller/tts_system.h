// What a chain of modules shares: the language's phonology and lexicon, and the kind of file
// through which its data is read. It creates no modules and runs none; a driver does, through the
// module registry, and keeps the system alive while its modules live.
#pragma once

#include <google/protobuf/message.h>

#include <functional>
#include <memory>
#include <string>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/lexicon/lexicon.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/synthesis/common/project_file.h"

namespace speech::fenra {

// Makes a new, unopened file resource, which the caller owns.
using FileResourceFactory = std::function<std::unique_ptr<tts::FileResource>()>;

// The file that the project names under the key, for messages; empty, without a log line, for a
// key that it lacks.
std::string ProjectPath(const ProjectFile& project, const std::string& key);

class TtsSystem {
 public:
  // The phonology and the lexicon must outlive the system.
  TtsSystem(const tts::Phonology* phonology, const tts::Lexicon* lexicon,
            FileResourceFactory file_factory)
      : phonology_(phonology), lexicon_(lexicon), file_factory_(std::move(file_factory)) {}

  const tts::Phonology& phonology() const { return *phonology_; }
  const tts::Lexicon& lexicon() const { return *lexicon_; }

  std::unique_ptr<tts::FileResource> NewFileResource() const { return file_factory_(); }

  // Fills the message from the binary file that the project names under the key. Logs "Couldn't
  // open", "Failed to read data from" or "Failed to parse ... proto from" and returns false.
  bool ReadProjectProto(const ProjectFile& project, const std::string& key,
                        google::protobuf::Message* message) const;

 private:
  const tts::Phonology* phonology_;
  const tts::Lexicon* lexicon_;
  FileResourceFactory file_factory_;
};

}  // namespace speech::fenra
