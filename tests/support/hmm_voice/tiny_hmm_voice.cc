#include "tests/support/hmm_voice/tiny_hmm_voice.h"

#include <cmath>

#include "tests/support/files/test_files.h"
#include "tests/support/linguistic/utterance_maker.h"
#include "vocalis/synthesis/hmm/densities/standard_streams.h"

namespace test_support {
namespace {

using speech::fenra::LinguisticItem;
using speech::fenra::hmm::DensityStorage;
using speech::fenra::hmm::DynamicWindowSet;
using speech::fenra::hmm::GvModel;
using speech::fenra::hmm::HmmVoice;
using speech::fenra::hmm::MeanVariance;
using speech::fenra::hmm::ModelType;
using speech::fenra::hmm::MsdPdfPool;
using speech::fenra::hmm::Pdf;
using speech::fenra::hmm::StandardPdfPool;

constexpr char kWindows[] = "1 1\n3 -0.5 0 0.5\n3 1 -2 1\n";
constexpr int kWindowCount = 3;
// Tight statics and loose dynamics: the trajectories sit on the means.
constexpr float kStaticVariance = 1e-4f;
constexpr float kDynamicVariance = 1.0f;

// Per state a chain of questions over the centre phone; phone i has density i + 1.
std::string TreeText(const char* stream, const TinyVoiceSpec& spec, int trees) {
  std::string text = "<" + std::string(stream) + ">\n";
  const int phones = static_cast<int>(spec.phones.size());
  for (const TinyPhone& phone : spec.phones) {
    text += "QS C-" + phone.name + " { \"*-" + phone.name + "+*\" }\n";
  }
  for (int s = 0; s < trees; ++s) {
    const std::string leaf = std::string("\"") + stream + "_s" + std::to_string(s + 2) + "_";
    text += "{*}[" + std::to_string(s + 2) + "]\n{\n";
    for (int i = 0; i < phones; ++i) {
      const std::string no = i + 1 < phones ? std::to_string(-(i + 1)) : leaf + "1\"";
      text += std::to_string(-i) + " C-" + spec.phones[i].name + " " + no + " " + leaf +
              std::to_string(i + 1) + "\"\n";
    }
    text += "}\n";
  }
  return text + "</" + stream + ">\n";
}

// Statics at `values`, dynamics at 0.
Pdf StaticPdf(const std::vector<float>& values) {
  const int dimension = static_cast<int>(values.size());
  Pdf pdf(dimension * kWindowCount);
  for (int j = 0; j < kWindowCount; ++j) {
    for (int d = 0; d < dimension; ++d) {
      pdf[j * dimension + d] = {j == 0 ? values[d] : 0.0f,
                                j == 0 ? kStaticVariance : kDynamicVariance};
    }
  }
  return pdf;
}

template <typename Value>
std::vector<std::vector<Value>> EveryState(const TinyVoiceSpec& spec,
                                           Value (*make)(const TinyPhone&)) {
  std::vector<Value> per_phone;
  for (const TinyPhone& phone : spec.phones) per_phone.push_back(make(phone));
  return std::vector<std::vector<Value>>(spec.states, per_phone);
}

void AddStreams(const TinyVoiceSpec& spec, HmmVoice* voice) {
  auto& pools = voice->mutable_pools();
  pools.set_num_states(spec.states);
  std::vector<std::vector<Pdf>> durations(spec.states);
  for (int s = 0; s < spec.states; ++s) {
    for (const TinyPhone& phone : spec.phones) {
      durations[s].push_back({MeanVariance{phone.state_frames, phone.duration_variance}});
    }
  }
  auto duration_stream = std::make_unique<StandardPdfPool>(true);
  duration_stream->Assign(1, std::move(durations));
  pools.Assign(speech::fenra::hmm::kModelDuration, std::move(duration_stream));

  auto spectrum = std::make_unique<StandardPdfPool>();
  const int order = static_cast<int>(spec.phones[0].cepstrum.size());
  spectrum->Assign(order * kWindowCount, EveryState<Pdf>(spec, [](const TinyPhone& phone) {
                     return StaticPdf(phone.cepstrum);
                   }));
  pools.Assign(speech::fenra::hmm::kModelSpectrum, std::move(spectrum));

  if (voice->has_mixed_excitation()) {
    auto excitation = std::make_unique<StandardPdfPool>();
    const int bands = static_cast<int>(spec.phones[0].aperiodicity.size());
    excitation->Assign(bands * kWindowCount, EveryState<Pdf>(spec, [](const TinyPhone& phone) {
                         return StaticPdf(phone.aperiodicity);
                       }));
    pools.Assign(speech::fenra::hmm::kModelExcitation, std::move(excitation));
  }

  // Voice type 8 keeps a log-F0 row for every frame, voiced or not.
  auto f0 = std::make_unique<MsdPdfPool>(voice->f0_gtd());
  f0->Assign(kWindowCount, EveryState<MsdPdfPool::F0Pdf>(spec, [](const TinyPhone& phone) {
               const bool voiced = phone.f0 > 0;
               return MsdPdfPool::F0Pdf{StaticPdf({voiced ? std::log(phone.f0) : 0.0f}), voiced,
                                        voiced ? 1.0f : 0.0f};
             }));
  pools.Assign(speech::fenra::hmm::kModelLogF0, std::move(f0));
}

std::string Saved(const HmmVoice& voice) {
  return BytesWrittenBy([&](auto& file) { return voice.Save(file); });
}

// Read as a stream, so that nothing stays in place in a buffer that goes away.
std::unique_ptr<HmmVoice> Reloaded(const HmmVoice& voice) {
  auto file = OpenBytes(Saved(voice), FileKind::kStream);
  return HmmVoice::Read(*file);
}

}  // namespace

std::unique_ptr<HmmVoice> MakeTinyVoice(const TinyVoiceSpec& spec) {
  HmmVoice voice(DensityStorage::kStandard);
  voice.SetHeader(spec.voice_type, spec.signal, spec.checksum);
  std::string text = "<TREES>\n" + TreeText("mcp", spec, spec.states);
  if (voice.has_mixed_excitation()) text += TreeText("me", spec, spec.states);
  text += TreeText("lf0", spec, spec.states) + TreeText("dur", spec, 1) + "</TREES>\n";
  auto trees = std::make_unique<speech::fenra::hmm::RegularDecisionTreeRegistry>();
  if (!trees->Load(*OpenBytes(text), voice.model_types())) return nullptr;
  voice.SetTrees(std::move(trees));
  for (ModelType type : voice.model_types()) {
    if (type == speech::fenra::hmm::kModelDuration) continue;
    DynamicWindowSet windows;
    windows.Parse(kWindows);
    voice.SetWindows(type, windows);
  }
  AddStreams(spec, &voice);
  if (spec.with_gv) {
    const int order = static_cast<int>(spec.phones[0].cepstrum.size());
    voice.SetGvModel(speech::fenra::hmm::kModelSpectrum,
                     GvModel{std::vector<double>(order, 0.01), std::vector<double>(order, 1)});
    voice.SetGvModel(speech::fenra::hmm::kModelLogF0, GvModel{{0.01}, {1}});
    if (voice.has_mixed_excitation()) {
      const int bands = static_cast<int>(spec.phones[0].aperiodicity.size());
      voice.SetGvModel(speech::fenra::hmm::kModelExcitation,
                       GvModel{std::vector<double>(bands, 0.01), std::vector<double>(bands, 1)});
    }
  }
  return Reloaded(voice);
}

std::unique_ptr<HmmVoice> ConvertTinyVoice(const HmmVoice& flexible, DensityStorage storage) {
  HmmVoice converted(storage);
  if (!converted.ConvertFrom(flexible)) return nullptr;
  return Reloaded(converted);
}

void LabelPhones(speech::fenra::LinguisticUtterance* utterance) {
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    if (!item->HasName()) item->features().SetString("name", item->parent()->name());
  }
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    const std::string left = item->prev() != nullptr ? item->prev()->name() : "sil";
    const std::string right = item->next() != nullptr ? item->next()->name() : "sil";
    item->features().SetString("hmm_label", "^" + left + "-" + item->name() + "+" + right + "=");
  }
}

std::unique_ptr<speech::fenra::LinguisticUtterance> PhoneUtterance(
    const std::vector<std::string>& phones) {
  std::string text;
  for (const std::string& phone : phones) {
    if (!text.empty()) text += ", ";
    text += phone + ": " + phone;
  }
  auto utterance = MakeUtterance(text);
  LabelPhones(utterance.get());
  return utterance;
}

}  // namespace test_support
