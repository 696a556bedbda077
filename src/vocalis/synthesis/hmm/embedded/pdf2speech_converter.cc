#include "vocalis/synthesis/hmm/embedded/pdf2speech_converter.h"

#include <algorithm>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/embedded/embedded_support.h"

namespace speech::fenra::hmm {
namespace {

// The static part of a density, as row `row` of a track of static means.
void SetStatics(const Pdf& pdf, int static_dim, int row, Track* means) {
  for (int i = 0; i < static_dim; ++i) *TrackElement(means, row, i) = pdf[i].mean;
}

struct StreamShape {
  const DynamicWindowSet* windows;
  int vector_length;
  int static_dim;
};

bool Shape(const HmmVoice& voice, ModelType type, int vector_length, int static_dim_or_zero,
           StreamShape* shape) {
  shape->windows = VoiceStreamWindows(voice, type);
  // A stream without windows has no static part to size, and would divide by zero.
  if (shape->windows == nullptr || shape->windows->size() == 0) {
    FENRA_LOG_ERROR("No dynamic windows for the %s stream", ModelTypeName(type));
    return false;
  }
  shape->vector_length = vector_length;
  shape->static_dim =
      static_dim_or_zero > 0 ? static_dim_or_zero : vector_length / shape->windows->size();
  return true;
}

}  // namespace

bool Pdf2SpeechConverter::Convert(EmbeddedHmmSynthesisState* state,
                                  HmmVoiceModification* modification) {
  EmbeddedWorkspace& workspace = *state->workspace;
  if (workspace.buffers_allocated) return true;
  const HmmVoice& voice = *state->voice;
  const SynthesisControlParams& params = state->params;
  const ModelList& models = *state->models;
  const PdfPools& pools = voice.pools();

  // The log-F0 stream has the F0 pool's width: one value per window, or the three of a single
  // distribution. A single-distribution voice counts one F0 stream, yet each of its densities
  // holds three values, one per window: a stream one value wide would drop its deltas, and its
  // windows would read past the frame's one value.
  StreamShape spectrum, log_f0, excitation;
  const DensityStream* f0_pool = pools.stream(kModelLogF0);
  const DensityStream* spectrum_pool = pools.stream(kModelSpectrum);
  if (f0_pool == nullptr || spectrum_pool == nullptr ||
      !Shape(voice, kModelSpectrum, spectrum_pool->dimension(), 0, &spectrum) ||
      !Shape(voice, kModelLogF0, f0_pool->dimension(), 1, &log_f0)) {
    return false;
  }
  workspace.uses_excitation =
      state->plain_mixed_excitation && params.excitation_type != kExcitationPulseNoise;
  if (workspace.uses_excitation) {
    const DensityStream* pool = pools.stream(kModelExcitation);
    if (pool == nullptr || !Shape(voice, kModelExcitation, pool->dimension(), 0, &excitation)) {
      return false;
    }
  }

  // Voicing, state by state: a flexible voice by its weight, the packed ones by their flag.
  const int total_frames = models.total_frames;
  workspace.voiced = BitVector(static_cast<uint32_t>(total_frames), false);
  int voiced_frames = 0;
  int f = 0;
  for (const auto& model : models.models) {
    for (int s = 0; s < model->num_states(); ++s) {
      const ModelState& st = model->state(s);
      const bool voiced = voice.storage() == DensityStorage::kStandard
                              ? st.voiced_weight > params.uv_threshold
                              : st.voiced;
      for (uint32_t i = 0; i < st.duration; ++i, ++f) {
        if (voiced && f < total_frames) {
          BitRef(f, &workspace.voiced).Set(true);
          ++voiced_frames;
        }
      }
    }
  }

  const GvModel* spectrum_gv = params.use_gv ? VoiceStreamGv(voice, kModelSpectrum) : nullptr;
  const GvModel* f0_gv = params.use_gv ? VoiceStreamGv(voice, kModelLogF0) : nullptr;
  const GvModel* excitation_gv =
      params.use_gv && workspace.uses_excitation ? VoiceStreamGv(voice, kModelExcitation) : nullptr;
  state->AllocateBuffers(params.frame_period);

  const int range = params.num_rls_delay_frame;
  if (!workspace.spectrum.Init(*spectrum.windows, spectrum.vector_length, spectrum.static_dim,
                               range, spectrum_gv) ||
      !workspace.log_f0.Init(*log_f0.windows, log_f0.vector_length, 1, range, f0_gv) ||
      (workspace.uses_excitation &&
       !workspace.excitation.Init(*excitation.windows, excitation.vector_length,
                                  excitation.static_dim, range, excitation_gv))) {
    return false;
  }
  workspace.spectrum.generator().gv_weight = params.mcep_gvweight;
  workspace.log_f0.generator().gv_weight = params.lf0_gvweight;
  workspace.excitation.generator().gv_weight = params.me_gvweight;

  // The spectrum and mixed-excitation densities are the same over the frames of a state: their
  // lists hold each state once, as a run of its frames. The log-F0 list has an entry of its own
  // for each voiced frame, as its deltas depend on the frame's neighbours.
  workspace.spectrum.Clear();
  workspace.log_f0.Clear();
  workspace.excitation.Clear();
  workspace.spectrum.ReserveRuns(models.total_states);
  if (workspace.uses_excitation) workspace.excitation.ReserveRuns(models.total_states);
  std::vector<FramePdf>& f0_pdfs = workspace.log_f0.pdfs;
  f0_pdfs.reserve(voiced_frames);
  // The static means, for the statistics of global variance.
  Track spectrum_means, f0_means, excitation_means;
  if (spectrum_gv != nullptr) spectrum_means.Resize(total_frames, spectrum.static_dim);
  if (f0_gv != nullptr) f0_means.Resize(voiced_frames, 1);
  if (excitation_gv != nullptr) excitation_means.Resize(total_frames, excitation.static_dim);
  int f0_rows = 0;

  const DynamicWindowSet& f0_windows = *log_f0.windows;
  f = 0;
  for (size_t m = 0; m < models.models.size(); ++m) {
    const Model& model = *models.models[m];
    for (int s = 0; s < model.num_states(); ++s) {
      const ModelState& st = model.state(s);
      // Densities narrower than their stream (a transform or voice that changed a width) are
      // refused rather than read past their end.
      if (static_cast<int>(st.mcp_pdf.size()) != spectrum.vector_length ||
          static_cast<int>(st.lf0_pdf.size()) != log_f0.vector_length ||
          (workspace.uses_excitation &&
           static_cast<int>(st.me_pdf.size()) != excitation.vector_length)) {
        FENRA_LOG_ERROR("The densities of model \"%s\" do not fit the voice's streams",
                        model.name().c_str());
        return false;
      }
      const bool edge =
          (m == 0 && s == 0) || (m + 1 == models.models.size() && s + 1 == model.num_states());
      // The lists hold no more frames than the voiced-frame bits, which the total sizes.
      const uint32_t frames =
          std::min(st.duration, static_cast<uint32_t>(std::max(total_frames - f, 0)));
      workspace.spectrum.AppendRun(st.mcp_pdf, frames, edge);
      if (workspace.uses_excitation) workspace.excitation.AppendRun(st.me_pdf, frames, edge);
      for (uint32_t i = 0; i < frames; ++i, ++f) {
        if (spectrum_gv != nullptr) SetStatics(st.mcp_pdf, spectrum.static_dim, f, &spectrum_means);
        if (excitation_gv != nullptr) {
          SetStatics(st.me_pdf, excitation.static_dim, f, &excitation_means);
        }
        if (!BitRef(f, &workspace.voiced).Get()) continue;
        FramePdf frame(log_f0.vector_length);
        for (int c = 0; c < log_f0.vector_length; ++c) {
          const MeanVariance& pair = st.lf0_pdf[c];
          if (c == 0) {
            frame[c] = {pair.mean, SafeReciprocal(pair.variance)};
            continue;
          }
          // A delta is only known where every frame that its window reads is voiced. A voice
          // has a window for every log-F0 value (it is refused at load otherwise); a component
          // without one would have no frames to read.
          bool neighbours_voiced = true;
          if (c < f0_windows.size()) {
            const DynamicWindow& window = f0_windows.window(c);
            for (int k = window.left; k <= window.right && neighbours_voiced; ++k) {
              neighbours_voiced =
                  f + k >= 0 && f + k < total_frames && BitRef(f + k, &workspace.voiced).Get();
            }
          }
          frame[c] = {pair.mean * params.varscale_f0,
                      neighbours_voiced ? SafeReciprocal(pair.variance) : 0.0f};
        }
        if (f0_gv != nullptr) *TrackElement(&f0_means, f0_rows++, 0) = st.lf0_pdf[0].mean;
        f0_pdfs.push_back(std::move(frame));
      }
    }
  }

  // Global variance acts on every emitted frame of its stream. A stream reads its mask by the
  // count of frames that it was given, and the log-F0 stream is given voiced frames only: the
  // voiced-frame bits, which count the utterance's frames, would pull its n-th frame by whether the
  // utterance's n-th frame is voiced, where every frame of it is.
  auto set_gv = [](FrameStream* stream, const Track& means, int rows, bool on_dimension0) {
    stream->use_gv = true;
    stream->gv_on_dimension0 = on_dimension0;
    stream->gv_mask = BitVector(static_cast<uint32_t>(stream->num_frames()), true);
    ColumnMeanVariance(means, stream->static_dim(), rows, &stream->generator().trajectory_stats);
  };
  if (spectrum_gv != nullptr) set_gv(&workspace.spectrum, spectrum_means, f, false);
  if (f0_gv != nullptr) set_gv(&workspace.log_f0, f0_means, f0_rows, true);
  if (excitation_gv != nullptr) set_gv(&workspace.excitation, excitation_means, f, true);

  if (voiced_frames > 0 && modification != nullptr &&
      !modification->ModifyF0Densities(workspace.voiced, &f0_pdfs)) {
    FENRA_LOG_ERROR("Failed to perform F0 modification.");
    return false;
  }
  return true;
}

}  // namespace speech::fenra::hmm
