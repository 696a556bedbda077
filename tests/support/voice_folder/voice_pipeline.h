// A voice's pipeline, built from the text of its definition over the files of a folder, that takes
// one utterance at a time into one stream and gives what another stream reads.
//
//   VoicePipeline pipeline;
//   ASSERT_TRUE(pipeline.Build(definition, folder.path()).ok());
//   Utterance result;
//   ASSERT_TRUE(pipeline.Run("in", "pronounce", utterance, &result).ok());
#pragma once

#include <memory>
#include <string>

#include "vocalis/framework/pipeline/pipeline.h"
#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace test_support {

// The definitions of the resources that every front end has: "phonology", "combined_lexicon" and
// "engine_config", read from the folder's files "phonology", "words" and "engine".
std::string FrontEndResources();

class VoicePipeline {
 public:
  // Builds the definition's resources, then its streams; the first failure is returned.
  sarno::Res Build(const std::string& definition, const std::string& folder);

  // Pushes the utterance into the queue stream `input` and reads `output`. The read's status; on
  // success `result` holds the utterance read.
  sarno::Res Run(const std::string& input, const std::string& output,
                 const speech::tts::Utterance& utterance, speech::tts::Utterance* result);

  const sarno::ResourceManager& resources() const { return *resources_; }

 private:
  std::unique_ptr<sarno::ResourceManager> resources_;
  std::unique_ptr<sarno::Pipeline> pipeline_;
};

}  // namespace test_support
