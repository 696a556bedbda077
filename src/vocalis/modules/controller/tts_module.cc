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
  // A failed conversion ends the process on the converter's own check line, the only one.
  const auto engine_utterance = std::make_unique<tts::Utterance>();
  CHECK_WITH_TEXT(tts::ConvertFromFenra2Utterance(utterance->message(), engine_utterance.get(),
                                                  kNoSpecifications),
                  "ConvertFromFenra2Utterance(source, target.get(), specification_type)");
  if (!Process(engine_utterance.get())) return false;
  return tts::ConvertToFenra2Utterance(*engine_utterance, &utterance->message(), kNoSpecifications);
}

bool TTSModule::Process(tts::Utterance* utterance) {
  CHECK(RunsOnFenra2Utterance())
      << "If this module runs on the the speech/tts utterance, this method "
      << "must be overridden.";
  UtteranceP message;
  CHECK_WITH_TEXT(tts::ConvertToFenra2Utterance(*utterance, &message, kNoSpecifications),
                  "ConvertToFenra2Utterance(source, target.get(), specification_type)");
  ModuleUtterance module_utterance(std::move(message));
  if (!Process(&module_utterance)) return false;
  return tts::ConvertFromFenra2Utterance(module_utterance.message(), utterance, kNoSpecifications);
}

bool TTSModule::ReadProjectProto(const ProjectFile& project, const std::string& key,
                                 google::protobuf::Message* message) const {
  return system_->ReadProjectProto(project, key, message);
}

}  // namespace speech::fenra
