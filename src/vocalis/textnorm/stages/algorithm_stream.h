// The stream of a text step that a resource builder made once for the voice: it borrows the step by
// the name in one ResourceReferenceParams field and runs it on every utterance.
//
//   using VerbalizeGrmStream =
//       AlgorithmStream<VerbalizeGrm, &ResourceReferenceParams::verbalize_grm_algo_ref>;
//   REGISTER_CLASS(VerbalizeGrmStream);
#pragma once

#include <string>

#include "vocalis/engine/stages/utterance_updating_stream.h"

namespace speech::tts {

// Resources that a stream must find before its step, though it does not use them.
using RequiredReference = const std::string& (ResourceReferenceParams::*)() const;

template <typename Algorithm, RequiredReference kAlgorithm, RequiredReference... kAlsoRequired>
class AlgorithmStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& references) override {
    const RequiredReference required[] = {kAlsoRequired..., nullptr};
    for (const RequiredReference reference : required) {
      if (reference != nullptr) RETURN_IF_FAILED(Require(references, reference));
    }
    return resource_manager()->GetResource((references.*kAlgorithm)(), &algorithm_);
  }

  bool UpdateUtterance(Utterance* utterance) override {
    return algorithm_->Process(utterance, session_params().generate_diagnostics());
  }

 private:
  sarno::Res Require(const ResourceReferenceParams& references, RequiredReference reference) {
    std::shared_ptr<sarno::ResourceManager::BaseResource> resource;
    RETURN_IF_FAILED(resource_manager()->FindResource((references.*reference)(), &resource));
    return resource->Load();
  }

  const Algorithm* algorithm_ = nullptr;
};

}  // namespace speech::tts
