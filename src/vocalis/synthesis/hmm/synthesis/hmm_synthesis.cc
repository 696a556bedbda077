#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis.h"

#include <algorithm>
#include <cstring>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/diagnostics/hmm_diagnostics.h"
#include "vocalis/synthesis/hmm/setup/model_setup.h"
#include "vocalis/synthesis/hmm/synthesis/parameter_to_speech.h"
#include "vocalis/synthesis/hmm/voice_modification/hmm_voice_modification.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/fenra/engine/hmm/synthesizer/hmm_synthesizer_imp"

namespace speech::fenra::hmm {
namespace {

// The state F0 keys, and which state (from 1) each is taken from, by states per model.
constexpr const char* kF0Keys[] = {"f0_first", "f0_leftmid", "f0_mid", "f0_rightmid", "f0_last"};
constexpr int kThreeStateSources[] = {1, 1, 2, 2, 3};
constexpr int kFiveStateSources[] = {1, 2, 3, 4, 5};

// The params that GenerateAudio hands on to the conversion.
TreeMap ConverterOptions(const TreeMap& params, bool copycat) {
  TreeMap options;
  options.SetBool("copycat", copycat);
  for (const char* key : {"f0_alpha_e", "f0_alpha_m", "param_scale_over_emphasis"}) {
    if (const Val* value = params.Find(key)) options.SetFloat(key, value->AsFloat());
  }
  if (const Val* value = params.Find("param_scale_factors_file")) {
    options.SetString("param_scale_factors_file", value->AsString());
  }
  for (const char* key :
       {"no_gv_for_excitation_and_f0", "mcep_do_deemphasis", "apply_mcep_hp_filter"}) {
    if (const Val* value = params.Find(key)) options.SetBool(key, value->AsBool());
  }
  return options;
}

// The utterance feature "custom_models" points to a ModelList, one model per specification item.
const std::vector<std::unique_ptr<Model>>* CustomModels(const LinguisticUtterance& utterance) {
  const Val* value = utterance.features().Find("custom_models");
  const auto* list = value != nullptr ? static_cast<const ModelList*>(value->AsPointer()) : nullptr;
  return list != nullptr ? &list->models : nullptr;
}

// The mean of the track's values over frames first .. first + count - 1; unvoiced frames are 0.
float MeanValue(const Track& track, int first, int count) {
  double sum = 0;
  for (int t = first; t < first + count && t < track.num_frames(); ++t) sum += track.Value(t, 0);
  return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

// Voice modification for a synthesis; null when it does not initialise.
std::unique_ptr<HmmVoiceModification> StartVoiceModification(HmmSynthesisState* state) {
  auto modification =
      std::make_unique<HmmVoiceModification>(state->utterance, &state->params, state->models.get());
  if (!modification->Initialize()) return nullptr;
  return modification;
}

}  // namespace

std::string CentralPhone(const std::string& label) {
  const size_t dash = label.find('-');
  const size_t begin = dash == std::string::npos ? 0 : dash + 1;
  const size_t plus = label.find('+');
  const size_t end = plus == std::string::npos ? label.size() : plus;
  return end > begin ? label.substr(begin, end - begin) : std::string();
}

bool WriteProsodyFeatures(float frame_seconds, const ModelList& models, const Track& pitch,
                          LinguisticUtterance* utterance) {
  if (models.models.empty()) return true;
  const int states = models.models[0]->num_states();
  if (states != 3 && states != 5) {
    FENRA_LOG_ERROR("Invalid number of states, 5 or 3 are supported");
    return false;
  }
  const int* sources = states == 3 ? kThreeStateSources : kFiveStateSources;
  int t = 0;
  LinguisticItem* item = utterance->specifications().head();
  for (const auto& model : models.models) {
    if (item == nullptr) break;
    TreeMap* features = item->features().GetOrCreateSubMap("uf");
    features->SetString("unit_name", CentralPhone(model->name()));
    features->SetFloat("duration", model->total_duration() * frame_seconds);
    float state_f0[5];
    for (int s = 0; s < model->num_states() && s < 5; ++s) {
      const int frames = static_cast<int>(model->state(s).duration);
      state_f0[s] = MeanValue(pitch, t, frames);
      t += frames;
    }
    for (int k = 0; k < 5; ++k) {
      const int source = sources[k] - 1;
      features->SetFloat(kF0Keys[k], source < model->num_states() ? state_f0[source] : 0.0f);
    }
    item = item->next();
  }
  return true;
}

bool GenerateAudio(const HmmVoice& voice, const TreeMap& params,
                   const SpeechMorphingTransform* transform, SynthesisRequest* request) {
  if (request->waveform == nullptr) request->waveform = std::make_unique<WaveformHolder>();
  if (request->tracks[kPitchTrack] == nullptr)
    request->tracks[kPitchTrack] = std::make_unique<Track>();
  LinguisticUtterance* utterance = request->utterance.get();
  std::unique_ptr<HmmSynthesisState> state =
      HmmSynthesisState::CreateState(&voice, &params, utterance);
  if (state == nullptr) return false;
  ModelSetupOptions setup;
  setup.custom_models = CustomModels(*utterance);
  setup.copycat = request->copycat;
  setup.use_mixed_excitation = state->plain_mixed_excitation;
  if (!SetupModels(voice, &state->params, *utterance, transform, setup, state->models.get())) {
    FENRA_LOG_ERROR("Failed to setup models");
    return false;
  }
  std::unique_ptr<HmmVoiceModification> modification = StartVoiceModification(state.get());
  if (modification == nullptr) {
    FENRA_LOG_WARNING("Failed to initialize HMM voice modification.");
  } else if (!modification->ModifyDurations()) {
    return false;
  }
  const SynthesisControlParams& control = state->params;
  // Only text trees keep the names of their questions.
  std::unique_ptr<TreeTraces> traces;
  if (control.verbose) traces = CollectTreeTraces(voice, *utterance);
  const TreeMap options = ConverterOptions(params, request->copycat);
  if (traces != nullptr &&
      !BuildHmmDiagnostics(params, control, *state->models, traces.get(), utterance)) {
    FENRA_LOG_ERROR("Error building HMM diagnostics");
    return false;
  }
  traces.reset();

  const bool keep_tracks = control.save_gen_params;
  auto generated = std::make_unique<GeneratedTracks>();
  ConvertedTracks tracks;
  tracks.pitch = request->tracks[kPitchTrack].get();
  if (keep_tracks || state->plain_mixed_excitation) tracks.spectrum = &generated->spectrum;
  if (state->plain_mixed_excitation) tracks.excitation = &generated->excitation;
  LmgeDiagnostics lmge_diagnostics;
  if (!ConvertToSpeech(state.get(), &options, modification.get(), request->waveform->Mutable(),
                       tracks, &lmge_diagnostics)) {
    FENRA_LOG_ERROR("Failed to convert PDFs to speech");
    return false;
  }
  if (!WriteLmgeDiagnostics(params, lmge_diagnostics)) {
    FENRA_LOG_ERROR("Error building LMGE diagnostics");
    return false;
  }
  const float frame_seconds = static_cast<float>(control.frame_period) / control.sample_rate;
  if (!WriteProsodyFeatures(frame_seconds, *state->models, *tracks.pitch, utterance)) return false;

  // The utterance points to tracks that the request owns, and never to tracks of an earlier run.
  TreeMap& features = utterance->features();
  for (const char* key : {"p_mcp", "p_me", "p_f0"}) features.Erase(key);
  if (keep_tracks) {
    features.SetVal("p_mcp", Val::Pointer(&generated->spectrum));
    if (state->plain_mixed_excitation) {
      features.SetVal("p_me", Val::Pointer(&generated->excitation));
    }
    // A copy, held with the other two: a later search replaces the request's pitch track, which
    // would leave "p_f0" pointing at a freed track.
    generated->pitch = *tracks.pitch;
    features.SetVal("p_f0", Val::Pointer(&generated->pitch));
    request->extension = std::move(generated);
  }
  return true;
}

std::unique_ptr<HmmSynthesisState> CreateSynthesisState(const HmmVoice& voice,
                                                        const TreeMap& params,
                                                        const SpeechMorphingTransform* transform,
                                                        LinguisticUtterance* utterance) {
  std::unique_ptr<HmmSynthesisState> state =
      HmmSynthesisState::CreateState(&voice, &params, utterance);
  if (state == nullptr) {
    FENRA_LOG_ERROR("Failed to initialize state");
    return nullptr;
  }
  ModelSetupOptions setup;
  setup.copycat = true;  // The items' "morph" maps apply.
  setup.use_mixed_excitation = state->plain_mixed_excitation;
  if (!SetupModels(voice, &state->params, *utterance, transform, setup, state->models.get())) {
    FENRA_LOG_ERROR("Failed to setup models");
    return nullptr;
  }
  std::unique_ptr<HmmVoiceModification> modification = StartVoiceModification(state.get());
  if (modification == nullptr) {
    FENRA_LOG_ERROR("Failed to initialize HMM voice modification!");
    return nullptr;
  }
  if (!modification->ModifyDurations()) return nullptr;
  WriteSegmentTimes(*state->models, state->params, utterance);
  if (!GenerateParameters(state.get(), nullptr, modification.get(), nullptr)) {
    FENRA_LOG_ERROR("Failed to initialize parameter generator");
    return nullptr;
  }
  state->status = kStatusReady;
  return state;
}

int SynthesizeChunk(HmmSynthesisState* state, int16_t* buffer, int capacity) {
  if (state->status == kStatusFailed || state->status == kStatusFinished) return 0;
  // A vocoder that fails, or a buffer with no room, marks the stream failed, so that the caller
  // reports the failure rather than reading empty chunks as speech that never ends.
  if (capacity <= 0) {
    FENRA_LOG_ERROR("Invalid chunk capacity: %d samples", capacity);
    state->status = kStatusFailed;
    return 0;
  }
  ParameterStreamSet& set = *state->streams;
  const SynthesisControlParams& control = state->params;
  const int frames = set.mcp.frames;
  const int last = frames - 1;  // Never synthesized.
  // Nothing to vocode: frames 1 .. T - 2 are none, or the vocoder is off. The stream is marked
  // finished, since a caller reads chunks until it is and would otherwise never stop.
  if (control.no_vocoder || frames < 3) {
    state->status = kStatusFinished;
    return 0;
  }
  const int period = control.frame_period;
  if (set.next_frame == 0) {
    state->status = kStatusWorking;
    if (!state->vocoder.StartVocoder(control, set) ||
        !state->vocoder.FirstExcitation(control, &set)) {
      state->status = kStatusFailed;
      return 0;
    }
    set.next_frame = 1;
  }
  int written = 0;
  if (set.pending > 0) {
    // A buffer smaller than one frame, which callers should not pass, takes the split frame in
    // parts instead of being written past its end.
    written = std::min(period - set.pending, capacity);
    std::memcpy(buffer, set.output.data() + set.pending, written * sizeof(int16_t));
    set.pending += written;
    if (set.pending < period) return written;
    set.pending = 0;
  }
  while (written < capacity && set.next_frame < last) {
    const int t = set.next_frame;
    if (!state->vocoder.NextExcitation(control, &set)) {
      state->status = kStatusFailed;
      return written;
    }
    if (written + period <= capacity) {
      if (!state->vocoder.SynthesizeFrame(control, set, t, buffer + written)) {
        state->status = kStatusFailed;
        return written;
      }
      written += period;
    } else {
      if (!state->vocoder.SynthesizeFrame(control, set, t, set.output.data())) {
        state->status = kStatusFailed;
        return written;
      }
      set.pending = capacity - written;
      std::memcpy(buffer + written, set.output.data(), set.pending * sizeof(int16_t));
      written = capacity;
    }
    ++set.next_frame;
  }
  if (set.next_frame == last && set.pending == 0) state->status = kStatusFinished;
  return written;
}

}  // namespace speech::fenra::hmm
