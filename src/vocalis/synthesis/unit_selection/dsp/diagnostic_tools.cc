#include "vocalis/synthesis/unit_selection/dsp/diagnostic_tools.h"

#include <cstdio>

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

void DumpItemList(const LinguisticItem* first) {
  int position = 0;
  for (const LinguisticItem* item = first; item != nullptr; item = item->next()) {
    FENRA_LOG_INFO("%d: %s", position++, ItemToString(item).c_str());
  }
}

void DumpUtterance(const LinguisticUtterance& utterance) {
  for (const LinguisticStream* stream :
       {&utterance.words(), &utterance.syllables(), &utterance.phonemes(), &utterance.phrases()}) {
    DumpItemList(stream->head());
  }
}

bool SaveAudioQueue(const UnitQueue& queue, int unit_number) {
  constexpr int kQueueLength = 3;
  char filename[1024];
  snprintf(filename, sizeof filename, "matunit_%d.joint_smoothing.audio_queue_%d_of_%d.UnitAudio",
           unit_number, 0, kQueueLength);
  LOG(ERROR) << "Error: (!(SaveUnitAudio(filename, audio_queue[n]))). message: " << filename;
  return false;
}

bool SaveLinguisticUtteranceToTranscriptionLabelFiles(const LinguisticUtterance&,
                                                      const std::string&) {
  return false;
}

}  // namespace speech::fenra
