// The voice modifications that markup attaches to words, as the "voicemod" map of word items.
//
// The scales of a VoiceMod become one-element float lists under "word" ("f0", "dur"). An advanced
// modification goes into the map of the unit that it addresses ("phoneme" or "syllable" and the
// unit's index, "word", "phrase"), and within it into "span_<id>" when it starts a span, under a
// key made of its transform and factor, such as "f0", "random_dur" or "model_f0_mean".
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "vocalis/schemas/fenra2/token.pb.h"
#include "vocalis/schemas/markup/advanced_voice_mod.pb.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_item.h"

namespace speech::tts {

// Its one-line text form, as the conversion's error lines quote it.
std::ostream& operator<<(std::ostream& stream, const AdvancedVoiceMod& advanced);

}  // namespace speech::tts

namespace speech::fenra {

// The modification of message word `word_index` into `word`'s "voicemod" map, which its token
// inherits when it has none. Advanced modifications count only when allowed. False after an
// error line when one of them is malformed.
bool ConvertVoicemodAtWordLevel(const Word& message_word, int word_index,
                                bool allow_advanced_voicemod, LinguisticItem* word);

// One advanced modification into the map; nothing when they are not allowed.
bool ConvertVoicemodAdvanced(const tts::AdvancedVoiceMod& advanced, bool allow_advanced_voicemod,
                             TreeMap* voicemod);

// Gives the item's parent a copy of the item's "voicemod" map when it has none.
void InheritVoicemod(LinguisticItem* item);

void SetFloatList(TreeMap* map, const std::string& key, std::vector<float> values);

}  // namespace speech::fenra
