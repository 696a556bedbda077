#include "vocalis/synthesis/linguistic/track/prosody_transplanter.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

// What an unvoiced diphone point's f0 becomes.
constexpr float kUnvoicedF0 = 100.0f;  // Hz.
// The duration that the first and the last phone get whatever the source says.
constexpr float kEdgePhoneDuration = 0.035f;  // Seconds.

// The f0 at a time: the first channel of the nearest frame.
float F0At(const Track& track, float seconds) { return track.Value(track.FrameAtTime(seconds), 0); }

// a + (b - a) * fraction, in double precision, as the stored targets were made.
float Between(float a, float b, double fraction) {
  return static_cast<float>(a + (static_cast<double>(b) - a) * fraction);
}

void TransplantDiphones(LinguisticUtterance* target, const Track& f0_track,
                        const LinguisticUtterance& source) {
  LinguisticItem* spec = target->specifications().head();
  const LinguisticItem* phoneme = source.phonemes().head();
  phoneme = phoneme == nullptr ? nullptr : phoneme->next();
  for (; spec != nullptr && phoneme != nullptr; spec = spec->next(), phoneme = phoneme->next()) {
    const LinguisticItem& previous = *phoneme->prev();
    const float a = previous.GetFloat("start");
    const float b = previous.GetFloat("end");
    const float c = phoneme->GetFloat("end");
    const float left = (b - a) * 0.5f;
    const float right = (c - b) * 0.5f;
    const float start = a + left;
    const float times[] = {start,
                           static_cast<float>(start + left * (1.0 / 3.0)),
                           static_cast<float>(start + left * (2.0 / 3.0)),
                           b,
                           static_cast<float>(b + right * (1.0 / 3.0)),
                           static_cast<float>(b + right * (2.0 / 3.0))};
    float f0[6];
    for (int i = 0; i < 6; ++i) {
      f0[i] = F0At(f0_track, times[i]);
      if (f0[i] < 0) f0[i] = kUnvoicedF0;
    }
    TreeMap* targets = spec->features().GetOrCreateSubMap("uf");
    targets->SetFloat("val_duration_left", left);
    targets->SetFloat("val_duration_right", right);
    targets->SetFloat("val_duration", left + right);
    targets->SetFloat("val_mid", b);
    targets->SetFloat("val_end", b + right);
    const char* const kKeys[] = {"val_f0_start", "val_f0_first",    "val_f0_leftmid",
                                 "val_f0_mid",   "val_f0_rightmid", "val_f0_last"};
    for (int i = 0; i < 6; ++i) targets->SetFloat(kKeys[i], f0[i]);
    FENRA_LOG_DEBUG(
        "target diphone[%s-%s]: %.4f (%.3f), %.4f (%.3f), %.4f (%.3f), %.4f (%.3f), %.4f (%.3f), "
        "%.4f (%.3f)",
        previous.name().c_str(), phoneme->name().c_str(), times[0], f0[0], times[1], f0[1],
        times[2], f0[2], times[3], f0[3], times[4], f0[4], times[5], f0[5]);
  }
}

void TransplantPhones(LinguisticUtterance* target, const Track& f0_track,
                      const LinguisticUtterance& source) {
  LinguisticItem* spec = target->specifications().head();
  const LinguisticItem* phoneme = source.phonemes().head();
  for (; spec != nullptr && phoneme != nullptr; spec = spec->next(), phoneme = phoneme->next()) {
    const float a = phoneme->prev() == nullptr ? 0 : phoneme->prev()->GetFloat("end");
    float b = phoneme->GetFloat("end");
    if (spec->prev() == nullptr || spec->next() == nullptr) b = a + kEdgePhoneDuration;
    // The points at a sixth of the phone from either end, and halfway to the middle from them.
    const float first = static_cast<float>((b + 5.0 * a) * (1.0 / 6.0));
    const float last = static_cast<float>((a + 5.0 * b) * (1.0 / 6.0));
    const float mid = (a + b) * 0.5f;
    TreeMap* targets = spec->features().GetOrCreateSubMap("uf");
    targets->SetFloat("val_duration", b - a);
    targets->SetFloat("val_f0_first", F0At(f0_track, first));
    targets->SetFloat("val_f0_leftmid", F0At(f0_track, Between(first, mid, 0.5)));
    targets->SetFloat("val_f0_mid", F0At(f0_track, mid));
    targets->SetFloat("val_f0_rightmid", F0At(f0_track, Between(mid, last, 0.5)));
    targets->SetFloat("val_f0_last", F0At(f0_track, last));
  }
}

float FloatIn(const TreeMap& map, const char* key) {
  const Val* value = map.Find(key);
  return value == nullptr ? 0 : value->AsFloat();
}

constexpr const char* kF0Targets[] = {"f0_first", "f0_leftmid", "f0_mid", "f0_rightmid", "f0_last"};

}  // namespace

bool ProsodyTransplanter::Transplant(LinguisticUtterance* target, const Track& f0_track,
                                     const LinguisticUtterance& source,
                                     const std::string& unit_type) {
  const int target_length = target->specifications().Length();
  const int source_length = source.specifications().Length();
  if (target_length != source_length) {
    FENRA_LOG_ERROR(
        "The same utterance length must be chosen: target length = %d original length = %d",
        target_length, source_length);
    return false;
  }
  if (unit_type != "diphone" && unit_type != "phone") return true;
  // Both walks read the f0 of a frame's first channel, which a track without either lacks.
  if (f0_track.num_frames() == 0 || f0_track.num_channels() == 0) {
    FENRA_LOG_ERROR("The f0 track has no values");
    return false;
  }
  if (unit_type == "diphone") {
    TransplantDiphones(target, f0_track, source);
  } else {
    TransplantPhones(target, f0_track, source);
  }
  return true;
}

bool ProsodyTransplanter::TransplantFromPath(LinguisticUtterance* utterance, bool phones,
                                             const std::string& mode) {
  const LinguisticItem* head = utterance->specifications().head();
  if (head == nullptr) {
    FENRA_LOG_ERROR("Specification is empty!");
    return false;
  }
  if (!head->Has("path_0")) {
    if (phones) {
      FENRA_LOG_ERROR("Transplant prosody for phones voice doesn't exist");
      return false;
    }
    for (LinguisticItem* spec = utterance->specifications().head(); spec; spec = spec->next()) {
      TreeMap* targets = spec->features().GetOrCreateSubMap("uf");
      targets->SetString("name", spec->name());
      const float half = FloatIn(*targets, "duration") * 0.5f;
      targets->SetFloat("val_duration_left", half);
      targets->SetFloat("val_duration_right", half);
      for (const char* key : kF0Targets) {
        targets->SetFloat(std::string("val_") + key, FloatIn(*targets, key));
      }
    }
    return true;
  }
  for (LinguisticItem* spec = utterance->specifications().head(); spec; spec = spec->next()) {
    const Val* path_value = spec->Find("path_0");
    const TreeMap empty;
    const TreeMap& path =
        path_value != nullptr && path_value->AsMap() ? *path_value->AsMap() : empty;
    TreeMap* targets = spec->features().GetOrCreateSubMap("uf");
    targets->SetFloat("val_duration", phones ? FloatIn(path, "val_duration_all")
                                             : FloatIn(path, "val_duration_left") +
                                                   FloatIn(path, "val_duration_right"));
    for (const char* key : kF0Targets) {
      const std::string name = std::string("val_") + key;
      targets->SetFloat(name, FloatIn(path, name.c_str()));
    }
  }
  SetMorphFlags(utterance, mode);
  return true;
}

void ProsodyTransplanter::SetMorphFlags(LinguisticUtterance* utterance, const std::string& mode) {
  const bool f0 = mode == "all" || mode == "f0";
  const bool duration = mode == "all" || mode == "dur";
  for (LinguisticItem* spec = utterance->specifications().head(); spec; spec = spec->next()) {
    TreeMap* flags = spec->features().GetOrCreateSubMap("morph");
    flags->SetBool("f0", f0);
    flags->SetBool("duration", duration);
  }
}

}  // namespace speech::fenra
