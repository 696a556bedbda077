// The stages that prepare the input of the synthesis stages:
//
//   "AddSpecificationStream"          adds the synthesis specification (and the HMM features) to
//                                     the engine's Utterance;
//   "OnlyMlfInputStream"              a minimal fenra2 utterance from a Sentence whose "say"
//                                     entries are model labels;
//   "Fenra1FillSpecificationStream"   a pronunciations event into a Fenra1ControllerEvent, whose
//                                     linguistic utterance has its specification filled;
//   "Utt2ToUtt1ConverterStream"       a fenra2 utterance into a Fenra1ControllerEvent.
#pragma once

#include <memory>
#include <string>

#include "vocalis/schemas/controller/tts_controller_event.pb.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::tts {

// A linguistic utterance travelling with its event between the synthesis stages. Copies share
// both.
struct Fenra1ControllerEvent {
  Fenra1ControllerEvent() = default;
  Fenra1ControllerEvent(std::unique_ptr<TtsControllerEvent> event,
                        std::unique_ptr<fenra::LinguisticUtterance> utterance)
      : utterance(std::move(utterance)), event(std::move(event)) {}

  // For the messages of a stage that reads another kind.
  std::string GetTypeName() const { return "Fenra1ControllerEvent"; }

  std::shared_ptr<fenra::LinguisticUtterance> utterance;
  std::shared_ptr<TtsControllerEvent> event;
};

// The feature of a linguistic utterance that keeps the id of the fenra2 utterance it came from.
inline constexpr char kUtteranceIdFeature[] = "utterance_id";

}  // namespace speech::tts
