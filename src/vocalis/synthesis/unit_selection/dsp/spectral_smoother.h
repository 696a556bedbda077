// Joint smoothing: where two selected units meet with spectra that do not match, one of them is
// reshaped near the join to match the other, after a gain ramp that matches their energies.
//
// The smoother decides per join whether to smooth and which unit is filtered, then filters the
// current unit of the queue (previous, current, next) with a corrective filter that fades in
// towards the join. A failure leaves the unit as it was; the unit is then played unsmoothed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/unit_selection/audio/unit_audio.h"

namespace speech::tts {
class Phonology;
}  // namespace speech::tts

namespace speech::fenra {

// Whether a phone has a property: "voiced", "stop", "vowel", "affricate", "fricative" or
// "nasal".
using PhoneProperty = std::function<bool(std::string_view phone, std::string_view property)>;

// The properties as the voice's phone definitions give them.
PhoneProperty PhonePropertiesOf(const LinguisticAttributes& attributes);
// The same properties as a phonology gives them: manners, vowels, and voicing (a vowel is voiced
// unless it is a syllabic consonant).
PhoneProperty PhonePropertiesOf(const tts::Phonology& phonology);

// Three units in a row; the outer two may be missing.
struct UnitQueue {
  UnitAudio* previous = nullptr;
  UnitAudio* current = nullptr;
  UnitAudio* next = nullptr;
};

class SpectralSmoother {
 public:
  enum Side { kRightSide = 0, kLeftSide = 1 };
  // ChooseUnitToFilter's answers.
  enum Choice { kNoSmoothing = 0, kFilterLeft = 1, kFilterRight = 2 };
  // The reference decisions.
  enum Reference { kNoDecision = 0, kLeftReference = 1, kRightReference = 2, kUndecided = 4 };
  static constexpr int kFilterOrder = 40;
  // Logs every decision, and hands each queue to be smoothed to the diagnostics dump. Off unless a
  // developer sets it.
  static inline bool spectral_smoother_trace = false;

  SpectralSmoother(bool use_spectral_joint_smoothing, PhoneProperty phone_property)
      : enabled_(use_spectral_joint_smoothing), phone_property_(std::move(phone_property)) {}

  // Sets smooth_left when the current unit should be filtered towards the previous one, and
  // smooth_right when it should be towards the next one; leaves them alone otherwise.
  void DecideSpectralSmoothing(const UnitQueue& queue, bool* smooth_left, bool* smooth_right);
  Choice ChooseUnitToFilter(UnitAudio* left, UnitAudio* right);
  Reference ReferenceFromSpectra(const UnitAudio& left, const UnitAudio& right) const;
  Reference ReferenceFromTargetCost(const UnitAudio& left, const UnitAudio& right) const;

  // Analyses one side of the unit once, caching the envelope and energy in it.
  bool ComputeUnitAudioSpectralEnvelope(Side side, UnitAudio* unit) const;
  // Filters the current unit at the joins asked for. False, with the unit unchanged, when a join
  // cannot be smoothed.
  bool ApplySpectralJointSmoothing(bool smooth_left, bool smooth_right, const UnitQueue& queue,
                                   UnitAudio* current) const;

  // The phone at the unit's side: the first (left) or second (right) half of its diphone name.
  static bool UnitJoinPhone(const UnitAudio& unit, Side side, std::string* phone);
  // The last five pitchmarks of the left unit and the first five of the right are voiced.
  static bool JoinIsVoiced(const UnitAudio& left, const UnitAudio& right);

  // The phone tests (stop, vowel, nasal, voiced, affricate, fricative) are one lookup by the
  // property's name, answered by the voice's phone definitions or its phonology.
  bool HasProperty(const std::string& phone, std::string_view property) const {
    return phone_property_(phone, property);
  }

 private:
  // The corrective filter of one join, and the gain that matches the energies there.
  struct JoinFilter {
    float join_gain = 1;
    std::vector<float> reflections;
    float gain = 1;
  };
  bool DesignJoinFilter(const std::vector<float>& reference_envelope, float reference_energy,
                        const UnitAudio& cur, Side side, JoinFilter* filter) const;
  bool SmoothRight(const UnitQueue& queue, UnitAudio* current, std::vector<float>* x) const;
  bool SmoothLeft(const UnitQueue& queue, UnitAudio* current, std::vector<float>* x) const;

  bool enabled_;
  PhoneProperty phone_property_;
  mutable int units_smoothed_ = 0;  // Numbers the dumped queues.
};

// The unit as one float signal: extension before, samples, extension after.
std::vector<float> UnitAudioToFloat(const UnitAudio& unit);
// Writes a signal of that length back into the three parts, truncating each value.
void FloatToUnitAudio(const std::vector<float>& signal, UnitAudio* unit);
// out[i] = in[i] times a gain moving linearly from g0 at `start` to g1 at `end`.
bool ApplyGainRamp(const std::vector<float>& in, int start, int end, float g0, float g1,
                   std::vector<float>* out);
// Keeps the modification only when it does not raise the energy too much, scaled back to the
// source's energy and below the 16-bit peak; never amplifies.
void LimitModifiedEnergy(const std::vector<float>& source, std::vector<float>* modified);

}  // namespace speech::fenra
