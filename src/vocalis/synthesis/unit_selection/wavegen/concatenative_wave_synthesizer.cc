#include "vocalis/synthesis/unit_selection/wavegen/concatenative_wave_synthesizer.h"

#include "base/logging.h"
#include "base/numeric.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/audio/statistical_audio_collection.h"

namespace speech::fenra {
namespace {

constexpr float kExtensionSeconds = 0.01f;  // Around each unit, for the spectral smoother.
constexpr float kPriorJoinCost = 0.0f;      // A statistical unit after another one.
constexpr float kSwitchJoinCost = 1000.0f;  // Between a statistical and a recorded unit.

bool NoPhoneProperty(std::string_view, std::string_view) { return false; }

void SetJoinCost(UnitAudio* unit, float cost) {
  if (unit->spec_features != nullptr) {
    unit->spec_features->GetOrCreateSubMap("selected")->SetFloat("join_cost", cost);
  }
}

}  // namespace

ConcatenativeWaveSynthesizer::ConcatenativeWaveSynthesizer(const tts::WavegenConfig& settings,
                                                           PhoneProperty phone_property,
                                                           const AudioCollection* audio,
                                                           int path_id)
    : settings_(settings),
      audio_(audio),
      phone_property_(std::move(phone_property)),
      path_("path_" + std::to_string(path_id)) {}

int ConcatenativeWaveSynthesizer::Extension() const {
  return static_cast<int>(audio_->resource().SampleRate() * kExtensionSeconds);
}

bool ConcatenativeWaveSynthesizer::Initialize(bool use_joint_smoothing, bool use_voice_modification,
                                              const tts::Utterance* new_utt,
                                              LinguisticUtterance* utt,
                                              UnitSelectionSynthesisState* state) {
  new_utt_ = new_utt;
  unit_list_ = utt->specifications().head();
  if (state == nullptr) {
    own_state_ = std::make_unique<UnitSelectionSynthesisState>();
    state = own_state_.get();
  }
  state_ = state;
  output_gain_ = settings_.has_output_gain() ? settings_.output_gain() : 1.0f;
  processor_ = phone_property_
                   ? std::make_unique<ProcessUnitAudio>(settings_, phone_property_)
                   : std::make_unique<ProcessUnitAudio>(tts::WavegenConfig(), NoPhoneProperty);
  if (state_->status == UnitSelectionSynthesisState::kNew) {
    state_->owns_queued_audio = use_joint_smoothing;
    state_->use_voice_modification = use_voice_modification;
    StartUnits();
    const auto rate = static_cast<float>(audio_->resource().SampleRate());
    if (!state_->compressor.Initialize(static_cast<int>(settings_.dynamic_range_compression_type()),
                                       output_gain_, rate)) {
      LOG(ERROR) << "Failed to initialize dynamic range compressor. Not using dynamic range "
                    "compression.";
      state_->compressor.Initialize(DynamicRangeCompressor::kNoCompression, output_gain_, rate);
    }
  }
  state_->units_done_before += state_->units_done;
  state_->units_done = 0;
  return true;
}

std::unique_ptr<UnitAudio> ConcatenativeWaveSynthesizer::ProcessQueue() {
  std::vector<UnitAudio*> queue;
  for (const auto& unit : state_->unprocessed_audio_queue) queue.push_back(unit.get());
  return processor_->ProcessUnitQueue(state_->use_voice_modification, queue);
}

std::unique_ptr<UnitAudio> ConcatenativeWaveSynthesizer::Processed(
    std::unique_ptr<UnitAudio> unit) {
  if (unit != nullptr) processor_->ProcessUnit(state_->use_voice_modification, unit.get());
  return unit;
}

void ConcatenativeWaveSynthesizer::StartUnits() {
  LinguisticItem* u0 = unit_list_;
  LinguisticItem* u1 = u0 == nullptr ? nullptr : u0->next();
  LinguisticItem* u2 = u1 == nullptr ? nullptr : u1->next();
  std::vector<std::unique_ptr<UnitAudio>>& queue = state_->unprocessed_audio_queue;
  if (state_->owns_queued_audio) {
    state_->ReleaseQueuedAudio();
    SlidingWindowPush(LoadUnitAudio(Extension(), u0), &queue);
    SlidingWindowPush(LoadUnitAudio(Extension(), u1), &queue);
    state_->current = ProcessQueue();
    SlidingWindowPush(LoadUnitAudio(Extension(), u2), &queue);
    state_->next = ProcessQueue();
  } else {
    state_->current = Processed(LoadUnitAudio(0, u0));
    state_->next = Processed(LoadUnitAudio(0, u1));
  }
  state_->status = UnitSelectionSynthesisState::kRunning;
  state_->position = 0;
  state_->samples_output = 0;
}

std::unique_ptr<UnitAudio> ConcatenativeWaveSynthesizer::LoadUnitAudio(int extension,
                                                                       LinguisticItem* item) {
  if (item == nullptr) return nullptr;
  auto unit = std::make_unique<UnitAudio>();
  unit->SetItem(item, SelectedUnitPath(*item, path_));
  if (extension > 0) {
    unit->extension_before.assign(extension, 0);
    unit->extension_after.assign(extension, 0);
  }
  const bool statistical =
      new_utt_ != nullptr && new_utt_->has_statistical_concatenative_data() &&
      new_utt_->statistical_concatenative_data().unit_specification_size() > 0 &&
      new_utt_->statistical_concatenative_data().per_unit();
  if (statistical ? !LoadStatisticalUnitAudio(item, unit.get())
                  : !audio_->ReadSamplesAndPitchmarks(unit.get())) {
    if (statistical) {
      FENRA_LOG_ERROR("error occurred during loading statistical unit audio");
    } else {
      FENRA_LOG_ERROR("error occurred during loading unit audio");
    }
    state_->unit_failed = true;
    return nullptr;
  }
  unit->sample_rate = static_cast<float>(audio_->resource().SampleRate());
  unit->collection = const_cast<AudioCollection*>(audio_);
  return unit;
}

bool ConcatenativeWaveSynthesizer::LoadStatisticalUnitAudio(LinguisticItem* item, UnitAudio* unit) {
  const auto& specifications = new_utt_->statistical_concatenative_data().unit_specification();
  const int index = ItemIndex(item);
  int k = 0;
  while (k < specifications.size() && specifications[k].spec_id() != index) ++k;
  const int previous_index = item->prev() == nullptr ? -1 : ItemIndex(item->prev());
  const bool prior = k >= 1 && specifications[k - 1].spec_id() == previous_index;
  if (k < specifications.size()) {
    std::unique_ptr<UnitAudio> recorded = unit->Clone();
    if (!audio_->ReadSamplesAndPitchmarks(recorded.get())) {
      LOG(ERROR) << "Error: !(audio_.ReadSamplesAndPitchmarks(recorded_unit_audio.get(), "
                    "&state_->wave_io_))";
      return false;
    }
    const StatisticalAudioCollection statistical(new_utt_, UnitEnergy(*recorded));
    if (!statistical.ReadSamplesAndPitchmarks(unit)) {
      LOG(ERROR) << "Error: !(statistical_audio.ReadSamplesAndPitchmarks(unit_audio))";
      return false;
    }
    SetJoinCost(unit, prior ? kPriorJoinCost : kSwitchJoinCost);
    return true;
  }
  if (!audio_->ReadSamplesAndPitchmarks(unit)) {
    LOG(ERROR) << "Error: !(audio_.ReadSamplesAndPitchmarks(unit_audio, &state_->wave_io_))";
    return false;
  }
  if (prior) SetJoinCost(unit, kSwitchJoinCost);
  return true;
}

bool ConcatenativeWaveSynthesizer::ShiftUnitQueue() {
  std::vector<std::unique_ptr<UnitAudio>>& queue = state_->unprocessed_audio_queue;
  if (queue.size() != UnitSelectionSynthesisState::kQueueLength) {
    FENRA_LOG_ERROR("`unprocessed_audio_queue` has incorrect size %d (!= 3)",
                    static_cast<int>(queue.size()));
    return false;
  }
  const UnitAudio* last = queue.back().get();
  LinguisticItem* item = last == nullptr || last->item == nullptr ? nullptr : last->item->next();
  SlidingWindowPush(item == nullptr ? nullptr : LoadUnitAudio(Extension(), item), &queue);
  return item != nullptr;
}

void ConcatenativeWaveSynthesizer::EndStream() {
  state_->status = state_->unit_failed ? UnitSelectionSynthesisState::kFailed
                                       : UnitSelectionSynthesisState::kFinished;
}

bool ConcatenativeWaveSynthesizer::Advance() {
  UnitAudio* current = state_->current.get();
  if (current == nullptr) {
    EndStream();
    return false;
  }
  if (state_->position <= current->last_sample_index) return true;
  const float fs = static_cast<float>(audio_->resource().SampleRate());
  const int base = state_->samples_output - current->last_sample_index;
  if (current->item != nullptr) {
    current->item->features().SetFloat("mid", (current->join_sample + base) / fs);
    current->item->features().SetFloat("end", (current->last_sample_index + base) / fs);
  }
  // The last unit counts once, like every other.
  ++state_->units_done;
  if (state_->next == nullptr) {
    state_->ReleaseQueuedAudio();
    EndStream();
    state_->current.reset();
    return false;
  }
  state_->position -= current->last_pitchmark;
  state_->current = std::move(state_->next);
  if (state_->owns_queued_audio) {
    ShiftUnitQueue();
    state_->next = ProcessQueue();
  } else {
    LinguisticItem* item = state_->current->item;
    state_->next = Processed(LoadUnitAudio(0, item == nullptr ? nullptr : item->next()));
  }
  return true;
}

int16_t ConcatenativeWaveSynthesizer::NextSample() {
  const UnitAudio* current = state_->current.get();
  if (current == nullptr) return 0;
  const int p = state_->position;
  if (p > current->last_sample_index) return 0;
  // The overlap is summed wide, and the output stage keeps it in range: a 16-bit sum would wrap a
  // loud join to the opposite sign, a click. Positions the unit has no sample for play silence,
  // so the stream still moves on instead of reading past the unit's samples.
  int32_t sum = p < static_cast<int>(current->samples.size()) ? current->samples[p] : 0;
  const UnitAudio* next = state_->next.get();
  const int into_next = p - current->last_pitchmark;
  if (into_next >= 0 && next != nullptr && into_next < static_cast<int>(next->samples.size())) {
    sum += next->samples[into_next];
  }
  ++state_->position;
  ++state_->samples_output;
  const float value = state_->compressor.Process(static_cast<float>(sum) * output_gain_);
  return base::SaturatingCast<int16_t>(value);
}

}  // namespace speech::fenra
