// What both ways of running requests share: a voice's definition and resources, from which each
// session gets a new pipeline. Every failure is logged.
#pragma once

#include <memory>

#include "vocalis/framework/pipeline/pipeline.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/pipeline/pipeline.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// The streams through which a definition meets a runner. The first is given Utterance messages, and
// the second must give TtsControllerEvent messages.
inline constexpr char kInputStreamName[] = "input";
inline constexpr char kEventStreamName[] = "controller_events";

class LocalPipelineRunner {
 public:
  virtual ~LocalPipelineRunner() = default;

  // Builds the resources that all runners of a voice share. On failure `manager` is null.
  static bool LoadResources(const sarno::PipelineDef& definition,
                            const sarno::DataPaths& data_paths,
                            std::unique_ptr<sarno::ResourceManager>* manager);

  // Tries the definition by building a pipeline, then copies it and borrows the manager. It
  // succeeds once; a failure changes nothing.
  bool Init(const sarno::PipelineDef& definition, const sarno::ResourceManager* manager);

  // Undoes Init(), before the runner has begun any request. The controller calls it when its other
  // runner refuses the voice: it then deletes the manager, which this runner must not go on
  // borrowing, and a later Init() with another voice must not be refused as a second one.
  void Reset();

 protected:
  // Attaches the runner's own streams to a new pipeline, the trial one of Init() too.
  virtual sarno::Res SetupPipeline(sarno::Pipeline* pipeline) = 0;

  // Init() keeps a manager only when it succeeds, and Reset() lets it go, so the borrowed manager
  // serves as the flag.
  bool initialized() const { return manager_ != nullptr; }

  // Copies the parameters, with the time in milliseconds as their session id unless they have one.
  static bool UpdateSessionParams(const SessionParams& incoming, SessionParams* kept);

  // Fills an empty pipeline, every stage of which gets the session's parameters.
  sarno::Res CreatePipeline(const SessionParams& session, sarno::Pipeline* pipeline);

  // Fills a new utterance with which a sentence enters the pipeline.
  void MakeUtterance(const Sentence& sentence, const SessionParams& session,
                     Utterance* utterance) const;

  // Logs a status other than 0, and tells whether there was none.
  static bool Succeeded(const sarno::Res& status);

  // Builds the definition into an empty pipeline with a logger of its own, then lets the runner
  // attach its streams. `params` carries the session's parameters to every stage.
  sarno::Res ConstructPipeline(const sarno::PipelineDef& definition,
                               const sarno::ResourceManager* manager, const sarno::Params& params,
                               sarno::Pipeline* pipeline);

 private:
  const sarno::ResourceManager* manager_ = nullptr;
  sarno::PipelineDef definition_;
};

}  // namespace speech::tts
