#include "vocalis/synthesis/hmm/synthesis/parameter_to_speech.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/lmge/lmge_refiner.h"
#include "vocalis/synthesis/hmm/scaling/scale_factors.h"
#include "vocalis/synthesis/hmm/synthesis/f0_generator.h"
#include "vocalis/synthesis/vocoder/excitation/excitation_type.h"

namespace speech::fenra::hmm {
namespace {

bool OptionFlag(const TreeMap* options, const char* key) {
  const Val* value = options != nullptr ? options->Find(key) : nullptr;
  return value != nullptr && value->AsBool();
}

void ShapeStream(const HmmVoice& voice, ModelType type, int static_dim, MlParameterStream* stream) {
  stream->windows = VoiceStreamWindows(voice, type);
  stream->vector_length = voice.pools().stream(type)->dimension();
  stream->static_dim =
      static_dim > 0 ? static_dim : stream->vector_length / stream->windows->size();
}

// The stream shapes of step one: windows, vector lengths and static dimensions.
void ShapeStreams(const HmmSynthesisState& state, ParameterStreamSet* set) {
  const HmmVoice& voice = *state.voice;
  ShapeStream(voice, kModelSpectrum, 0, &set->mcp);
  ShapeStream(voice, kModelLogF0, 1, &set->lf0);
  if (state.plain_mixed_excitation) {
    ShapeStream(voice, kModelExcitation, 0, &set->me);
    if (voice.voice_type() == 9) set->extra.static_dim = DspApFFTSize(state.params.sample_rate);
  }
}

// Whether a state is voiced: flexible voices threshold the voiced weight, compact ones store the
// decision.
bool StateVoiced(const HmmSynthesisState& state, const ModelState& model_state) {
  if (state.voice->storage() == DensityStorage::kStandard) {
    return model_state.voiced_weight > state.params.uv_threshold;
  }
  return model_state.voiced;
}

// Sets the voicing bits; returns the frames counted, and the voiced ones in `voiced_frames`.
int DecideVoicing(const HmmSynthesisState& state, BitVector* voiced, int* voiced_frames) {
  const ModelList& models = *state.models;
  int frames = 0;
  for (const auto& model : models.models) frames += model->total_duration();
  if (frames != models.total_frames) {
    FENRA_LOG_WARNING("Number of frames differ: %d, %d", models.total_frames, frames);
  }
  *voiced = BitVector(frames, false);
  *voiced_frames = 0;
  int t = 0;
  for (const auto& model : models.models) {
    for (int s = 0; s < model->num_states(); ++s) {
      const ModelState& model_state = model->state(s);
      if (!StateVoiced(state, model_state)) {
        t += model_state.duration;
        continue;
      }
      for (uint32_t i = 0; i < model_state.duration; ++i) voiced->Set(t++);
      *voiced_frames += model_state.duration;
    }
  }
  return frames;
}

// Frame t's means and precisions from a state's density; the dynamic components may be cut off.
void FillFrame(const Pdf& pdf, bool without_dynamics, int t, MlParameterStream* stream) {
  float* mean = stream->mean + t * stream->vector_length;
  float* ivar = stream->ivar + t * stream->vector_length;
  for (int k = 0; k < stream->vector_length; ++k) {
    mean[k] = pdf[k].mean;
    ivar[k] = without_dynamics && k >= stream->static_dim ? 0.0f : SafeReciprocal(pdf[k].variance);
  }
}

// Whether window j of the log-F0 stream sees only voiced frames inside the utterance around t.
bool WindowVoiced(const DynamicWindow& window, const BitVector& voiced, int t, int frames) {
  for (int l = window.left; l <= window.right; ++l) {
    if (t + l < 0 || t + l >= frames || !voiced.Get(t + l)) return false;
  }
  return true;
}

void FillLogF0Frame(const HmmSynthesisState& state, const Pdf& pdf, int t, int row,
                    ParameterStreamSet* set) {
  MlParameterStream& lf0 = set->lf0;
  float* mean = lf0.mean + row * lf0.vector_length;
  float* ivar = lf0.ivar + row * lf0.vector_length;
  if (state.f0_gtd) {
    for (int k = 0; k < lf0.vector_length; ++k) {
      mean[k] = pdf[k].mean;
      ivar[k] = SafeReciprocal(pdf[k].variance);
    }
    return;
  }
  const int frames = static_cast<int>(set->voiced.size());
  for (int k = 0; k < lf0.vector_length; ++k) {
    mean[k] = k == 0 ? pdf[k].mean : pdf[k].mean * state.params.varscale_f0;
    // A delta over an unvoiced or missing neighbour means nothing.
    const bool usable = k == 0 || WindowVoiced(lf0.windows->window(k), set->voiced, t, frames);
    ivar[k] = usable ? SafeReciprocal(pdf[k].variance) : 0.0f;
  }
}

// Every stream's means and precisions, frame by frame. The dynamics of the utterance's first and
// last spectral states carry no weight: nothing lies beyond them.
void AddEntry(int state, int distribution, const MlParameterStream& stream, int t,
              std::vector<LmgeFrameEntry>* entries) {
  const float* mean = stream.mean + t * stream.vector_length;
  entries->push_back({state, distribution, std::vector<double>(mean, mean + stream.vector_length)});
}

// With `lmge`, also records each frame's densities for the refinement.
void FillStreams(const HmmSynthesisState& state, ParameterStreamSet* set, LmgeEntries* lmge) {
  const ModelList& models = *state.models;
  const bool with_me = set->has_me();
  int t = 0;
  int row = 0;
  for (size_t m = 0; m < models.models.size(); ++m) {
    const Model& model = *models.models[m];
    for (int s = 0; s < model.num_states(); ++s) {
      const ModelState& model_state = model.state(s);
      const bool edge =
          (m == 0 && s == 0) || (m + 1 == models.models.size() && s + 1 == model.num_states());
      for (uint32_t i = 0; i < model_state.duration && t < set->mcp.frames; ++i, ++t) {
        FillFrame(model_state.mcp_pdf, edge, t, &set->mcp);
        if (with_me) FillFrame(model_state.me_pdf, edge, t, &set->me);
        if (lmge != nullptr) {
          AddEntry(s, model_state.mcp_pdf_index, set->mcp, t, &(*lmge)[kSpectrumStream]);
          if (with_me) {
            AddEntry(s, model_state.me_pdf_index, set->me, t, &(*lmge)[kExcitationStream]);
          }
        }
        if (state.f0_gtd) {
          FillLogF0Frame(state, model_state.lf0_pdf, t, t, set);
        } else if (set->voiced.Get(t)) {
          FillLogF0Frame(state, model_state.lf0_pdf, t, row++, set);
        }
      }
    }
  }
}

// The refinement reads its settings and the utterance's natural tracks without a presence test: a
// missing one ends the process with the map's missing-key line. An "lmge" that holds something
// other than a map is refused here with the map's error, as the refinement would read through it.
bool LmgeSectionsAreMaps(const TreeMap& params, const LinguisticUtterance& utterance) {
  for (const TreeMap* map : {&params, &utterance.features()}) {
    if (map->Get("lmge").AsMap() == nullptr) {
      map->RequireMap("lmge");
      return false;
    }
  }
  return true;
}

void SetGeneration(const SynthesisControlParams& control, float weight, MlParameterStream* stream) {
  stream->gv_weight = weight;
  stream->gv_iterations = control.gv_max_steps;
}

}  // namespace

bool GenerateParameters(HmmSynthesisState* state, const TreeMap* options,
                        HmmVoiceModification* modification, LmgeDiagnostics* lmge_diagnostics) {
  ParameterStreamSet* set = state->streams.get();
  if (set->allocated()) return true;
  const SynthesisControlParams& control = state->params;
  const HmmVoice& voice = *state->voice;
  const bool gv_for_excitation_and_f0 = !OptionFlag(options, "no_gv_for_excitation_and_f0");
  ShapeStreams(*state, set);
  std::unique_ptr<LmgeRefiner> lmge;
  if (control.tamsel_hybrid) {
    const TreeMap& params = *state->configuration;
    if (!params.Contains("lmge")) {
      FENRA_LOG_ERROR("Feature 'lmge' not found");
      return false;
    }
    if (!LmgeSectionsAreMaps(params, *state->utterance)) return false;
    const Val* unit_type = params.Find("unit_type");
    const bool diphone = unit_type != nullptr && unit_type->type() == Val::TYPE_STRING &&
                         unit_type->AsString() == "diphone";
    lmge = std::make_unique<LmgeRefiner>(&params, state->utterance, diphone);
  }

  int voiced_frames;
  const int frames = DecideVoicing(*state, &set->voiced, &voiced_frames);
  set->mcp.frames = frames;
  set->me.frames = frames;
  set->extra.frames = frames;
  set->lf0.frames = state->f0_gtd ? frames : voiced_frames;
  ParameterStreamSet::GvModels gv;
  if (control.use_gv) {
    gv = {VoiceStreamGv(voice, kModelSpectrum), VoiceStreamGv(voice, kModelLogF0),
          VoiceStreamGv(voice, kModelExcitation)};
  }
  if (!set->Allocate(control.frame_period, state->plain_mixed_excitation, control.excitation_type,
                     gv, voice.voice_type() == 9)) {
    return false;
  }
  SetGeneration(control, control.mcep_gvweight, &set->mcp);
  SetGeneration(control, control.lf0_gvweight, &set->lf0);
  SetGeneration(control, control.me_gvweight, &set->me);
  FillStreams(*state, set, lmge != nullptr ? &lmge->entries() : nullptr);

  const bool any_voiced = voiced_frames > 0;
  if (any_voiced && modification != nullptr &&
      !modification->ModifyF0Stream(set->voiced, &set->lf0)) {
    FENRA_LOG_ERROR("Failed to perform F0 modification.");
    return false;
  }
  if (any_voiced &&
      !set->lf0.GenerateParameters(gv_for_excitation_and_f0, gv_for_excitation_and_f0)) {
    FENRA_LOG_ERROR("Parameter generation for lf0 failed");
    return false;
  }
  const F0Input f0_input = {&control,  state->utterance, state->models.get(),
                            &set->lf0, state->f0_gtd,    &set->voiced,
                            frames};
  if (!GenerateF0(f0_input, options, &set->f0)) return false;
  if (!set->mcp.GenerateParameters(true, false, &set->voiced)) {
    FENRA_LOG_ERROR("Parameter generation for mcp failed");
    return false;
  }
  if (const Val* scale_file =
          options != nullptr ? options->Find("param_scale_factors_file") : nullptr) {
    ScaleTable table;
    if (!LoadScaleFile(&table, scale_file->AsString())) return false;
    AssignScaleRows(table, *state->models, &set->mcp_scale_rows);
  }
  if (set->has_me() &&
      !set->me.GenerateParameters(gv_for_excitation_and_f0, gv_for_excitation_and_f0)) {
    FENRA_LOG_ERROR("Parameter generation for me failed");
    return false;
  }
  if (lmge != nullptr) {
    LmgeDiagnostics unused;
    if (!lmge->Initialize(&set->mcp, set->has_me() ? &set->me : nullptr)) {
      FenraLogError("Failed to initialize LMGE");
      return false;
    }
    if (!lmge->Apply(set->voiced, state->models.get(),
                     lmge_diagnostics != nullptr ? lmge_diagnostics : &unused)) {
      FenraLogError("Failed to apply LMGE algorithm");
      return false;
    }
  }
  return true;
}

namespace {

void CopyRow(const MlParameterStream& stream, int t, Track* track) {
  for (int d = 0; d < stream.static_dim; ++d)
    track->Value(t, d) = stream.par[t * stream.static_dim + d];
}

void SizeTracks(const ParameterStreamSet& set, int frames, const ConvertedTracks& tracks) {
  if (tracks.pitch != nullptr) {
    tracks.pitch->Resize(frames, 1);
    tracks.pitch->set_voicing_enabled(true);
  }
  if (tracks.spectrum != nullptr) {
    tracks.spectrum->Resize(frames, set.mcp.static_dim);
    CopyRow(set.mcp, 0, tracks.spectrum);
    CopyRow(set.mcp, frames - 1, tracks.spectrum);
  }
  // A voice with mixed excitation always gets its track. The plain pulse and noise excitation
  // generates no aperiodicities, and then the track keeps that shape with every value 0.
  if (tracks.excitation != nullptr && set.me.static_dim > 0) {
    tracks.excitation->Resize(frames, set.me.static_dim);
    if (set.has_me()) {
      CopyRow(set.me, 0, tracks.excitation);
      CopyRow(set.me, frames - 1, tracks.excitation);
    }
  }
}

void FillTrackFrame(const HmmSynthesisState& state, int t, const ConvertedTracks& tracks) {
  const ParameterStreamSet& set = *state.streams;
  const SynthesisControlParams& control = state.params;
  if (tracks.pitch != nullptr) {
    const float f0 = set.f0[t];
    // Voices outside the F0 group keep the pitch period, in samples.
    const float value = state.voice_type_group ? f0 : f0 != 0 ? control.sample_rate / f0 : 0.0f;
    tracks.pitch->Time(t) = static_cast<float>(t) * control.frame_period / control.sample_rate;
    tracks.pitch->Value(t, 0) = value;
    tracks.pitch->SetVoiced(t, value != 0);
  }
  if (tracks.spectrum != nullptr) CopyRow(set.mcp, t, tracks.spectrum);
  if (tracks.excitation != nullptr && set.has_me()) CopyRow(set.me, t, tracks.excitation);
}

// The most samples a whole-utterance waveform may hold.
int64_t MaxWaveformSamples(const std::vector<int16_t>& buffer) {
  // max_size() is at most PTRDIFF_MAX / 2, so it fits in 64 bits.
  return std::min<int64_t>(std::numeric_limits<int32_t>::max(),
                           static_cast<int64_t>(buffer.max_size()));
}

float OptionFloat(const TreeMap* options, const char* key) {
  const Val* value = options != nullptr ? options->Find(key) : nullptr;
  return value != nullptr ? value->AsFloat() : 0.0f;
}

}  // namespace

bool ConvertToSpeech(HmmSynthesisState* state, const TreeMap* options,
                     HmmVoiceModification* modification, Waveform* waveform,
                     const ConvertedTracks& tracks, LmgeDiagnostics* lmge_diagnostics) {
  if (!GenerateParameters(state, options, modification, lmge_diagnostics)) return false;
  ParameterStreamSet* set = state->streams.get();
  const SynthesisControlParams& control = state->params;
  const int frames = set->mcp.frames;
  const int64_t samples = int64_t{control.frame_period} * frames;
  if (samples == 0) {
    FENRA_LOG_ERROR("No frames found in spectral stream!");
    return false;
  }
  // The whole utterance is held at once; its sample count must fit the buffer and the int
  // counts that read it, on 32-bit builds too, where the size_t cast would otherwise wrap.
  if (samples > MaxWaveformSamples(waveform->samples)) {
    FENRA_LOG_ERROR("Utterance of %d frames of %d samples is too long to synthesize at once.",
                    frames, control.frame_period);
    return false;
  }
  waveform->sample_rate = control.sample_rate;
  waveform->samples.assign(static_cast<size_t>(samples), 0);
  SizeTracks(*set, frames, tracks);

  VocoderData& vocoder = state->vocoder;
  const bool started = options != nullptr && options->Contains("param_scale_factors_file")
                           ? vocoder.StartVocoderWithPoleScaling(
                                 control, *set, OptionFloat(options, "param_scale_over_emphasis"),
                                 OptionFlag(options, "mcep_do_deemphasis"),
                                 OptionFlag(options, "apply_mcep_hp_filter"))
                           : vocoder.StartVocoder(control, *set);
  if (!started || !vocoder.FirstExcitation(control, set)) return false;
  int16_t* out = waveform->samples.data();
  for (int t = 1; t < frames - 1; ++t) {
    FillTrackFrame(*state, t, tracks);
    if (control.no_vocoder) continue;
    if (!vocoder.NextExcitation(control, set) || !vocoder.SynthesizeFrame(control, *set, t, out)) {
      return false;
    }
    out += control.frame_period;
  }
  return true;
}

}  // namespace speech::fenra::hmm
