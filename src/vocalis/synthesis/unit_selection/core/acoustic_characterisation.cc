#include "vocalis/synthesis/unit_selection/core/acoustic_characterisation.h"

#include <type_traits>

#include "base/strings.h"

namespace speech::fenra {
namespace {

constexpr int kDecimals = 6;
constexpr size_t kCharactersPerValue = 11;  // Reserved per frame value.

// Voice files are read without the locale, so they are written without it too.
std::string Fixed(float value) {
  return base::FormatToString("%.*f", kDecimals, static_cast<double>(value));
}

}  // namespace

bool AcousticCharacterisation::TypeOfName(std::string_view name, Type* type) {
  static constexpr struct {
    std::string_view prefix;
    Type type;
  } kPrefixes[] = {
      {"track", kTrack}, {"frame", kFrame}, {"val", kVal}, {"index", kIndex}, {"proto", kProto}};
  const std::string_view prefix = name.substr(0, name.find('_'));
  for (const auto& entry : kPrefixes) {
    if (entry.prefix == prefix) {
      *type = entry.type;
      return true;
    }
  }
  return false;
}

std::unique_ptr<AcousticCharacterisation> AcousticCharacterisation::Clone() const {
  auto copy = std::make_unique<AcousticCharacterisation>();
  std::visit(
      [&copy](const auto& held) {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::unique_ptr<Waveform>> ||
                      std::is_same_v<Held, std::unique_ptr<Track>>) {
          // The waveform and the track are held by pointer: the copy gets its own.
          copy->value_.template emplace<Held>(
              held ? std::make_unique<typename Held::element_type>(*held) : nullptr);
        } else {
          copy->value_.template emplace<Held>(held);
        }
      },
      value_);
  return copy;
}

const Waveform* AcousticCharacterisation::wave() const {
  const auto* held = std::get_if<kWave>(&value_);
  return held == nullptr ? nullptr : held->get();
}

const Track* AcousticCharacterisation::track() const {
  const auto* held = std::get_if<kTrack>(&value_);
  return held == nullptr ? nullptr : held->get();
}

const std::vector<float>* AcousticCharacterisation::frame() const {
  return std::get_if<kFrame>(&value_);
}
const float* AcousticCharacterisation::val() const { return std::get_if<kVal>(&value_); }
const int32_t* AcousticCharacterisation::index() const { return std::get_if<kIndex>(&value_); }
const std::string* AcousticCharacterisation::proto() const { return std::get_if<kProto>(&value_); }

std::string AcousticCharacterisation::ToString() const {
  switch (type()) {
    case kWave:
      return "Unsupported WAVE";
    case kTrack:
      return TrackToText(*track(), kDecimals);
    case kFrame: {
      std::string text;
      text.reserve(frame()->size() * kCharactersPerValue);
      for (float value : *frame()) text += Fixed(value) + ' ';
      return text;
    }
    case kVal:
      return Fixed(*val());
    case kIndex:
      return std::to_string(static_cast<uint32_t>(*index()));
    case kProto:
      return *proto();
    default:
      return "Unsupported Type";
  }
}

std::string AcousticCharacterisation::NameText(const std::string& name) const {
  if (type() == kFrame) return name + ' ' + std::to_string(frame()->size());
  if (type() == kProto) return name + ' ' + std::to_string(proto()->size());
  return name;
}

void AcousticCharacterisation::AddToTreeMap(const std::string& name, TreeMap* features) const {
  switch (type()) {
    case kWave:
      features->SetString(name, "Unsupported WAVE");
      break;
    case kTrack:
      features->SetString(name, "Unsupported TRACK");
      break;
    case kFrame:
      features->SetString(name, ToString());
      break;
    case kVal:
      features->SetFloat(name, *val());
      break;
    case kIndex:
      features->SetInt(name, int64_t{*index()});
      break;
    case kProto:
      features->SetString(name, *proto());
      break;
    default:
      break;
  }
}

}  // namespace speech::fenra
