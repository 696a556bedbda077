#include "vocalis/synthesis/hybrid/specification_stages.h"

#include "base/logging.h"
#include "vocalis/engine/stages/utterance_updating_stream.h"
#include "vocalis/engine/utterance/specification_helper.h"
#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/framework/streams/proto_input_stream.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/lexicon/specification/add_specification_resource.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/markup/tts_markup.pb.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/pipeline/params.pb.h"
#include "vocalis/synthesis/hybrid/hybrid_resources.h"
#include "vocalis/synthesis/linguistic/builder/linguistic_builder.h"
#include "vocalis/synthesis/linguistic/conversion/utterance_conversion.h"
#include "vocalis/synthesis/linguistic/labels/engine_labels.h"

namespace speech::tts {
namespace {

constexpr char kPropagatedFeatures[] = "unit_exclude,model_exclude,unit_include";

class AddSpecificationStream : public UtteranceUpdatingStream {
 protected:
  sarno::Res InitResources(const ResourceReferenceParams& references) override {
    RETURN_IF_FAILED(
        resource_manager()->GetResource(references.add_specification_ref(), &resource_));
    // The type comes from the pipeline definition, and one without a list of specifications
    // would end the process at the first utterance.
    const Specification::Type type = resource_->specification_type();
    if (!SpecificationHelper::HasList(type)) {
      return sarno::Res(sarno::kStatusInvalidParams,
                        "Specification type not supported: " + std::to_string(type));
    }
    return sarno::Res();
  }

  bool UpdateUtterance(Utterance* utterance) override {
    const Specification::Type type = resource_->specification_type();
    const auto& data = utterance->statistical_concatenative_data();
    // Utterances spoken from recordings need no parametric specification, and the others no unit
    // specification.
    if (utterance->has_statistical_concatenative_data() && data.has_in_domain()) {
      if (type == Specification::PARAMETRIC_SYNTHESIS && data.in_domain()) return true;
      if (type == Specification::UNIT_SELECTION && !data.in_domain()) return true;
    }
    if (!resource_->algo().Run(utterance, type, false, session_params().generate_diagnostics())) {
      LOG(ERROR) << "Failed to add specification!";
      return false;
    }
    if (resource_->feature_set_type() == AddSpecificationResourceParams::HMM &&
        !AddHmmFeatures(resource_->hmm_features(), type, utterance)) {
      LOG(ERROR) << "Failed to add HMM features!";
      return false;
    }
    return true;
  }

 private:
  const AddSpecificationResource* resource_ = nullptr;
};

class OnlyMlfInputStream : public ProtoInputStream<Sentence, fenra::UtteranceP> {
 public:
  OnlyMlfInputStream() { process_mode_ = true; }

  sarno::Res Init(const sarno::Params& params) override {
    session_id_ = params.GetExtension(SessionParams::id).session_id();
    return sarno::Res();
  }

 protected:
  std::unique_ptr<fenra::UtteranceP> Process(const Sentence& sentence) override {
    auto utterance = std::make_unique<fenra::UtteranceP>();
    utterance->set_id(session_id_);
    for (int i = 0; i < sentence.say_size(); ++i) {
      fenra::Token* token = utterance->add_tokens();
      token->set_first_daughter(i);
      token->set_last_daughter(i);
      fenra::Word* word = utterance->add_words();
      word->set_parent(i);
      word->set_first_daughter(i);
      word->set_last_daughter(i);
      fenra::Syllable* syllable = utterance->add_syllables();
      syllable->set_parent(i);
      syllable->set_first_daughter(i);
      syllable->set_last_daughter(i);
      fenra::Phoneme* phoneme = utterance->add_phonemes();
      phoneme->set_parent(i);
      phoneme->set_first_daughter(i);
      phoneme->set_last_daughter(i);
      fenra::Specification* specification = utterance->add_specifications();
      specification->set_parent(i);
      specification->set_model_name(sentence.say(i).text());
    }
    return utterance;
  }

 private:
  int64_t session_id_ = 0;
};

class Fenra1FillSpecificationStream
    : public ProtoInputStream<TtsControllerEvent, Fenra1ControllerEvent> {
 public:
  Fenra1FillSpecificationStream() { process_mode_ = true; }

  sarno::Res Init(const sarno::Params& params) override {
    const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
    RETURN_IF_FAILED(
        resource_manager()->GetResource(references.treemap_config_ref(), &treemap_config_));
    builder_ = std::make_unique<fenra::LinguisticBuilder>(treemap_config_->config,
                                                          &treemap_config_->attributes);
    return sarno::Res();
  }

 protected:
  std::unique_ptr<Fenra1ControllerEvent> Process(const TtsControllerEvent& input) override {
    if (input.event_type() != TTS_EVENT_PRONUNCIATIONS_READY) {
      LOG(ERROR) << "Failed to add specification, pronuncations are not ready";
      return nullptr;
    }
    auto output =
        std::make_unique<Fenra1ControllerEvent>(std::make_unique<TtsControllerEvent>(input),
                                                std::make_unique<fenra::LinguisticUtterance>());
    // The voice must say which units it has: one that does not ends the process with the map's
    // missing-key line.
    const bool diphone = treemap_config_->config.Get("unit_type").AsString() == "diphone";
    fenra::LinguisticUtterance* utterance = output->utterance.get();
    if (!fenra::ConvertUtterance(diphone, input.utterance(), false, utterance)) {
      LOG(ERROR) << "Failed to convert fenra2 to fenra1 utterance";
      return nullptr;
    }
    if (!builder_->MakeSpecification(utterance)) {
      LOG(ERROR) << "Failed to fill specifications";
      return nullptr;
    }
    fenra::PropagateWordFeatures(kPropagatedFeatures, utterance);
    utterance->features().SetInt(kUtteranceIdFeature, input.utterance().id());
    return output;
  }

 private:
  const TreeMapConfigResource* treemap_config_ = nullptr;
  std::unique_ptr<fenra::LinguisticBuilder> builder_;
};

class Utt2ToUtt1ConverterStream
    : public ProtoInputStream<fenra::UtteranceP, Fenra1ControllerEvent> {
 public:
  Utt2ToUtt1ConverterStream() { process_mode_ = true; }

  // The pipeline must define the voice's phonology, though the conversion itself reads none of it.
  sarno::Res Init(const sarno::Params& params) override {
    sarno::ResourceManager* manager = resource_manager();
    if (manager == nullptr) return sarno::Res(sarno::kStatusInvalidArgument, "No resource manager");
    const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
    RETURN_IF_FAILED(manager->GetResource(references.phonology_ref(), &phonology_));
    session_ = params.GetExtension(SessionParams::id);
    return sarno::Res();
  }

 protected:
  std::unique_ptr<Fenra1ControllerEvent> Process(const fenra::UtteranceP& input) override {
    auto event = std::make_unique<TtsControllerEvent>();
    *event->mutable_utterance() = input;
    auto output = std::make_unique<Fenra1ControllerEvent>(
        std::move(event), std::make_unique<fenra::LinguisticUtterance>());
    fenra::LinguisticUtterance* utterance = output->utterance.get();
    if (!fenra::ConvertUtterance(true, input, session_.allow_advanced_voicemod(), utterance)) {
      LOG(ERROR) << "Failed to convert utterance";
      return nullptr;
    }
    fenra::PropagateWordFeatures(kPropagatedFeatures, utterance);
    utterance->features().SetInt(kUtteranceIdFeature, input.id());
    return output;
  }

 private:
  const Phonology* phonology_ = nullptr;
  SessionParams session_;
};

REGISTER_CLASS(AddSpecificationStream);
REGISTER_CLASS(OnlyMlfInputStream);
REGISTER_CLASS(Fenra1FillSpecificationStream);
REGISTER_CLASS(Utt2ToUtt1ConverterStream);

}  // namespace
}  // namespace speech::tts
