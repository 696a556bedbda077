#include "vocalis/network/predictors/acoustic_frames.h"

#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "vocalis/engine/utterance/acoustic_frame_helper.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/engine/utterance/specification_helper.h"
#include "vocalis/engine/utterance/word_pause_helper.h"
#include "vocalis/framework/log/require.h"

namespace speech::tts {
namespace {

constexpr Specification::Type kParametric = Specification::PARAMETRIC_SYNTHESIS;

// The item of `list` that `child` names as its parent, or -1.
template <typename List, typename Item>
int ParentIn(const List& list, const Item& child) {
  const int parent = ParentIndex(child);
  return 0 <= parent && parent < list.size() ? parent : kNoIndex;
}

}  // namespace

int WordOfSpecification(const Utterance& utterance, const Specification& specification) {
  const LinguisticStructure& structure = utterance.linguistic();
  const int phoneme = ParentIn(structure.phonemes(), specification);
  if (phoneme == kNoIndex) return kNoIndex;
  const int syllable = ParentIn(structure.syllables(), structure.phonemes(phoneme));
  if (syllable == kNoIndex) return kNoIndex;
  return ParentIn(structure.words(), structure.syllables(syllable));
}

int ParametricSynthesisUtils::NumFramesForDuration(float duration, float* residual) const {
  if (!(duration > 0) || !(frame_shift_ > 0)) {
    LOG(WARNING) << "Overwriting num frames to minimum required=1 (ignoring duration=" << duration
                 << ", frame_shift=" << frame_shift_ << ")";
    return 1;
  }
  const float total = duration + *residual;
  int frames = base::SaturatingCast<int>(std::round(total / frame_shift_));
  if (frames < 1) frames = 1;
  *residual = total - frames * frame_shift_;
  return frames;
}

bool ParametricSynthesisUtils::AddAcousticFrames(Utterance* utterance) const {
  REQUIRE_COMPARISON(utterance->parametric_synthesis_data().output_size(),
                     "utterance->parametric_synthesis_data().output_size()", ==, 0, "0");
  utterance->mutable_parametric_synthesis_data()->add_output();
  SpecificationHelper specifications(utterance, kParametric);
  AcousticFrameHelper frames(utterance, 0);

  // Count first, so that the frames can be reserved at once.
  float residual = 0;
  int64_t total = 0;
  for (int s = 0; s < specifications.Size(); ++s) {
    const Specification& specification = specifications.Get(s);
    REQUIRE_COMPARISON(specification.durations_size(), "spec_helper.Get(s).durations_size()", >, 0,
                       "0");
    for (const float duration : specification.durations()) {
      total += NumFramesForDuration(duration, &residual);
    }
  }
  // Frame indices are ints: more frames than they count would wrap the links.
  REQUIRE_COMPARISON(total, "total_frames", <=, std::numeric_limits<int>::max(), "INT_MAX");
  frames.Reserve(static_cast<int>(total));

  residual = 0;
  int frame_index = 0;
  for (int s = 0; s < specifications.Size(); ++s) {
    Specification* specification = specifications.GetMutable(s);
    const int frame_start = frame_index;
    specification->mutable_links()->set_first_child(frame_start);
    for (const float duration : specification->durations()) {
      const int duration_frames = NumFramesForDuration(duration, &residual);
      for (int f = 0; f < duration_frames; ++f) frames.AppendFrame(s);
      frame_index += duration_frames;
    }
    if (frame_index != 0) {
      const int frame_end = frame_index - 1;
      REQUIRE_GE(frame_end, frame_start);
      specification->mutable_links()->set_last_child(frame_end);
    }
  }
  return true;
}

bool ParametricSynthesisUtils::AddTimingInfo(bool apply_voicemod, Utterance* utterance) const {
  if (utterance->parametric_synthesis_data().output_size() == 0) {
    LOG(ERROR) << "Error: utt->parametric_synthesis_data().output_size() (0) == 0 (0).";
    return false;
  }
  const WordPauseHelper words(utterance, apply_voicemod);
  const SpecificationHelper specifications(*utterance, kParametric);
  ParametricSynthesisOutput* output =
      utterance->mutable_parametric_synthesis_data()->mutable_output(0);
  float time = 0;
  for (int s = 0; s < specifications.Size(); ++s) {
    const Specification& specification = specifications.Get(s);
    if (specification.durations_size() == 0) {
      LOG(ERROR) << "Error: spec.durations_size() (0) == 0 (0).";
      return false;
    }
    float factor = 1;
    if (!apply_voicemod) {
      // Links that lead to no word would be followed out of the word list: refused instead.
      const int word = WordOfSpecification(*utterance, specification);
      REQUIRE_COMPARISON(word, "word_index", !=, kNoIndex, "-1");
      factor = words.GetDurationScale(word);
    }
    TimingInfo* timing = output->add_timing();
    timing->set_start_seconds(time);
    time += factor * specification.durations(0);
    timing->set_end_seconds(time);
  }
  return true;
}

}  // namespace speech::tts
