// Converts between the engine's Utterance and the second-generation UtteranceP.
//
// Carried are the id, file name, speaker, sentence, diagnostics and external vectors, the four
// lists of items, and the specifications of one type (none for NONE). Items are copied by field
// name, so one that has a field set which the other form lacks is refused.
#pragma once

#include <memory>

#include "vocalis/schemas/fenra2/item.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// Both clear the target first. A failure is logged, and leaves what was converted up to it. An
// utterance without the specifications asked for converts with a warning.
bool ConvertFromFenra2Utterance(const fenra::UtteranceP& source, Utterance* target,
                                Specification::Type specification_type);
bool ConvertToFenra2Utterance(const Utterance& source, fenra::UtteranceP* target,
                              Specification::Type specification_type);

// Null on failure.
std::unique_ptr<Utterance> ConvertFromFenra2Utterance(const fenra::UtteranceP& source,
                                                      Specification::Type specification_type);
std::unique_ptr<fenra::UtteranceP> ConvertToFenra2Utterance(const Utterance& source,
                                                            Specification::Type specification_type);

}  // namespace speech::tts
