// The check that an utterance's four lists form a tree.
#pragma once

namespace speech::tts {

class LinguisticStructure;

// Whether every item knows its position, and the children of successive parents are adjacent, cover
// their list and point back. Two levels of which one is still empty are not compared, and a parent
// without children is no fault. A failure logs its reason and then all links.
bool CheckIntegrity(const LinguisticStructure& structure);

}  // namespace speech::tts
