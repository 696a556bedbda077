#include "vocalis/pronounce/chain/g2p_mappers.h"

#include "base/split.h"

namespace speech::tts {

bool GrmG2pMapper::Map(const std::string& spelling, std::vector<std::string>* phonemes) {
  std::string output;
  if (!core().RewriteString("PRONUNCIATION_RULES_TTS", spelling, &output, diagnostics())) {
    return false;
  }
  *phonemes = base::Split(output, base::ByChar{' '});
  return true;
}

}  // namespace speech::tts
