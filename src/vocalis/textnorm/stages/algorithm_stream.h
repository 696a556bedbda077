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

using ResourceReference = const std::string& (ResourceReferenceParams::*)() const;

// A resource of type `T` that a stream must find, type-check and load before its step, though it
// does not use it.
template <typename T, ResourceReference kReference>
struct Required {
  static sarno::Res Load(const sarno::ResourceManager& manager,
                         const ResourceReferenceParams& references) {
    const T* resource = nullptr;
    return manager.GetResource((references.*kReference)(), &resource);
  }
};

template <typename Algorithm, ResourceReference kAlgorithm, typename... AlsoRequired>
class AlgorithmStream : public UtteranceUpdatingStream {
 protected:
  // The required resources in their order; the first failure is the stream's.
  sarno::Res InitResources(const ResourceReferenceParams& references) override {
    sarno::Res status;
    static_cast<void>(((status = AlsoRequired::Load(*resource_manager(), references)).ok() && ...));
    RETURN_IF_FAILED(status);
    return resource_manager()->GetResource((references.*kAlgorithm)(), &algorithm_);
  }

  bool UpdateUtterance(Utterance* utterance) override {
    return algorithm_->Process(utterance, session_params().generate_diagnostics());
  }

 private:
  const Algorithm* algorithm_ = nullptr;
};

}  // namespace speech::tts
