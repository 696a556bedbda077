#include "vocalis/modules/controller/tts_module.h"

#include "base/logging.h"
#include "vocalis/engine/utterance/fenra2_utterance_converter.h"
#include "vocalis/modules/controller/tts_system.h"

namespace speech::fenra {
namespace {

// The conversions carry no specifications.
constexpr tts::Specification::Type kNoSpecifications = tts::Specification::NONE;

template <typename Item>
int IndexIn(const google::protobuf::RepeatedPtrField<Item>& items, const Item& item) {
  for (int i = 0; i < items.size(); ++i) {
    if (&items[i] == &item) return i;
  }
  return -1;
}

}  // namespace

int ModuleUtterance::IndexOf(const Token& token) const { return IndexIn(message_.tokens(), token); }

int ModuleUtterance::IndexOf(const Word& word) const { return IndexIn(message_.words(), word); }

bool TTSModule::Init(const ProjectFile&) { return true; }

bool TTSModule::Process(ModuleUtterance* utterance) {
  CHECK(!RunsOnFenra2Utterance())
      << "If this module runs on the fenra2 utterance, this method must be "
      << "overridden.";
  const std::unique_ptr<tts::Utterance> engine_utterance =
      tts::ConvertFromFenra2Utterance(utterance->message(), kNoSpecifications);
  CHECK(engine_utterance != nullptr);
  if (!Process(engine_utterance.get())) return false;
  return tts::ConvertToFenra2Utterance(*engine_utterance, &utterance->message(), kNoSpecifications);
}

bool TTSModule::Process(tts::Utterance* utterance) {
  CHECK(RunsOnFenra2Utterance())
      << "If this module runs on the the speech/tts utterance, this method "
      << "must be overridden.";
  std::unique_ptr<UtteranceP> message =
      tts::ConvertToFenra2Utterance(*utterance, kNoSpecifications);
  CHECK(message != nullptr);
  ModuleUtterance module_utterance(std::move(*message));
  if (!Process(&module_utterance)) return false;
  return tts::ConvertFromFenra2Utterance(module_utterance.message(), utterance, kNoSpecifications);
}

bool TTSModule::ReadProjectProto(const ProjectFile& project, const std::string& key,
                                 google::protobuf::Message* message) const {
  return system_->ReadProjectProto(project, key, message);
}

}  // namespace speech::fenra
