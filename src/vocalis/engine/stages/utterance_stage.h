// What the stages that take and give an Utterance have in common. A stage derives from
// UtteranceUpdatingStream or UtteranceStreamingStream.
#pragma once

#include <string>

#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/framework/streams/proto_input_stream.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

class UtteranceStage : public ProtoInputStream<Utterance, Utterance> {
 public:
  // Keeps the session's parameters and calls InitResources(). Without resource references among
  // the parameters it fails with kStatusInvalidParams.
  sarno::Res Init(const sarno::Params& params) override;

 protected:
  UtteranceStage() { process_mode_ = true; }

  // Borrows what the stage needs from resource_manager(), by the names in `references`.
  virtual sarno::Res InitResources(const ResourceReferenceParams& references) = 0;

  const SessionParams& session_params() const { return session_params_; }

  // Logs a condition that should not have held, and returns it as kStatusProcessingFailed.
  static sarno::Res FailBecause(const std::string& condition);

 private:
  SessionParams session_params_;
};

}  // namespace speech::tts
