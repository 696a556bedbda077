#include "vocalis/synthesis/hmm/voice/hmm_voice.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/common/file_utils.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/hmm/voice/voice_sections.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace speech::fenra::hmm {
namespace {

constexpr char kVoiceTag[] = "QUARN-HMM-VOICE";
// The vocoder's pitch tables hold a row for every period of up to 40 ms, each row as long as half
// its period, so they grow with the square of the rate: 3.7 MB at 48 kHz, the highest rate that
// the aperiodicity bands are laid out for, but some 10^15 values for the 2^31 Hz that a damaged
// file may give.
constexpr int kMaxSampleRate = 48000;   // Hz.
constexpr int kMaxFramePeriod = 2000;   // Samples.
constexpr int kSpectrumSubStreams = 3;  // Static coefficients and two dynamic windows.
// The generalized filter runs one all-pole stage after another for every sample, so a damaged
// stage count would make every sample cost that many stages.
constexpr int kMaxGammaStage = 16;
// How trees that the pools are built for are saved with the regression map.
constexpr int kTrieConfiguration = 5;

// The compression type of a <COMPRESSION> line, read as a decimal integer; false outside 0 .. 3.
bool ParseCompression(const std::string& line, int* type) {
  *type = StringToInt(line);
  return *type >= 0 && *type <= 3;
}

// The <CHECKSUM> text as an unsigned 32-bit decimal, read the same on every host: a magnitude
// beyond 32 bits gives the largest value, and a minus sign negates modulo 2^32. The C library's
// unsigned reading would keep 64 bits of the magnitude on a 64-bit host.
uint32_t ParseChecksum(const std::string& text) {
  const char* digits = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*digits))) ++digits;
  const bool negative = *digits == '-';
  if (*digits == '-' || *digits == '+') ++digits;
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return 0;
  const unsigned long long magnitude = std::strtoull(digits, nullptr, 10);
  if (magnitude > UINT32_MAX) return UINT32_MAX;
  const auto value = static_cast<uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

// Calls `leaf` with every leaf's density number of a set's tree.
void ForEachLeaf(const RegularDecisionTree& tree, const std::function<void(int)>& leaf) {
  for (std::vector<const RegularTreeNode*> todo = {tree.root_node()}; !todo.empty();) {
    const RegularTreeNode* node = todo.back();
    todo.pop_back();
    if (node == nullptr) continue;
    if (node->IsLeaf()) {
      leaf(node->pdf);
    } else {
      todo.push_back(node->yes());
      todo.push_back(node->no());
    }
  }
}

void ForEachLeaf(const CompactDecisionTree& tree, const std::function<void(int)>& leaf) {
  for (int k = 0; k < tree.num_nodes(); ++k) {
    if (!tree.structure().Get(2 * k + 1)) leaf(tree.value(k));
  }
}

const CompactDecisionTree& TreeAt(const CompactDecisionTreeSet& trees, size_t i) {
  return trees[i];
}
const RegularDecisionTree& TreeAt(const std::vector<std::unique_ptr<RegularDecisionTree>>& trees,
                                  size_t i) {
  return *trees[i];
}

// Whether every leaf of `trees` names a density of `stream`: tree i of state i, or the single
// duration tree of every state. Density numbers count from 1. A voice that fails is refused at
// load, so that no synthesis reads a density past the end of its pool.
template <typename Trees>
bool LeavesHaveDensities(ModelType type, const Trees& trees, const DensityStream& stream) {
  bool valid = true;
  for (size_t i = 0; i < trees.size() && valid; ++i) {
    ForEachLeaf(TreeAt(trees, i), [&](int pdf) {
      if (type == kModelDuration) {
        for (int s = 0; s < stream.num_states(); ++s) {
          valid = valid && stream.Contains(s, pdf - 1);
        }
      } else {
        valid = valid && stream.Contains(static_cast<int>(i), pdf - 1);
      }
    });
  }
  if (!valid) {
    FENRA_LOG_ERROR("The %s trees name densities that the voice does not have",
                    ModelTypeName(type));
  }
  return valid;
}

// Whether a stream's values split evenly over its windows: the spectral streams hold the same
// number of values for every window, log F0 one value for each of its first windows. A voice that
// fails is refused at load, so that parameter generation never reads windows past a frame.
bool FitsWindows(ModelType type, const DensityStream& stream, const DynamicWindowSet* windows) {
  const int count = windows == nullptr ? 0 : windows->size();
  const bool fits = count > 0 && (type == kModelLogF0 ? stream.dimension() <= count
                                                      : stream.dimension() % count == 0);
  if (!fits) {
    FENRA_LOG_ERROR("The %s stream of %d values does not fit its %d dynamic windows",
                    ModelTypeName(type), stream.dimension(), count);
  }
  return fits;
}

}  // namespace

const char* CompressionTypeName(int type) {
  switch (type) {
    case 1:
      return "16bit compression";
    case 2:
      return "8bit compression";
    case 3:
      return "lossless binary";
  }
  return "flexible";
}

HmmVoice::HmmVoice(DensityStorage storage, VoiceFamily family) : family_(family), pools_(storage) {
  if (storage == DensityStorage::kStandard) {
    regular_trees_ = std::make_unique<RegularDecisionTreeRegistry>();
  } else {
    compact_trees_ = std::make_unique<CompactDecisionTreeRegistry>();
  }
  BuildModelTypes();
}

namespace {

// Peeks at the voice tag and the compression type (0 without its section); the file's position
// is left as it was.
bool PeekCompressionType(tts::FileResource& file, int* compression) {
  const int64_t start = file.tell();
  if (ReadLine(file) != OpeningTag(kVoiceTag)) {
    FENRA_LOG_ERROR("Invalid opening tag in HMM voice");
    return false;
  }
  *compression = 0;
  if (ReadToken(file) == OpeningTag("COMPRESSION")) {
    if (!ParseCompression(ReadLine(file), compression)) {
      FENRA_LOG_ERROR("Invalid compression type: %d", *compression);
      return false;
    }
    if (ReadToken(file) != ClosingTag("COMPRESSION")) {
      FENRA_LOG_ERROR("Closing tag \"%s\" not found", "COMPRESSION");
      return false;
    }
  }
  file.seek(SEEK_SET, start);
  return true;
}

}  // namespace

std::unique_ptr<HmmVoice> ReadHmmVoiceTag(tts::FileResource& file) {
  int compression = 0;
  if (!PeekCompressionType(file, &compression)) return nullptr;
  return std::make_unique<HmmVoice>(static_cast<DensityStorage>(compression));
}

std::unique_ptr<HmmVoice> CreateEmbeddedHmmVoice(tts::FileResource& file) {
  int compression = 0;
  if (!PeekCompressionType(file, &compression)) return nullptr;
  return CreateEmbeddedVoiceByStorage(compression);
}

std::unique_ptr<HmmVoice> CreateEmbeddedVoiceByStorage(int compression_type) {
  const DensityStorage storage = compression_type >= 1 && compression_type <= 3
                                     ? static_cast<DensityStorage>(compression_type)
                                     : DensityStorage::kStandard;
  return std::make_unique<HmmVoice>(storage, VoiceFamily::kEmbedded);
}

std::unique_ptr<HmmVoice> HmmVoice::Read(tts::FileResource& file, VoiceFamily family) {
  // The header line is passed over: its type has been judged by the caller, and a file that is
  // no HMM voice is told by its missing voice tag.
  VoiceInfo info;
  ReadVoiceHeader(&info, file);
  std::unique_ptr<HmmVoice> voice =
      family == VoiceFamily::kEmbedded ? CreateEmbeddedHmmVoice(file) : ReadHmmVoiceTag(file);
  if (voice == nullptr || !voice->Load(file)) return nullptr;
  return voice;
}

void HmmVoice::BuildModelTypes() {
  model_types_ = {kModelSpectrum};
  if (has_mixed_excitation()) model_types_.push_back(kModelExcitation);
  model_types_.push_back(kModelLogF0);
  model_types_.push_back(kModelDuration);
  if (has_supra_segmental()) model_types_.push_back(kModelSupraSegmental);
}

bool HmmVoice::Load(tts::FileResource& file) {
  // Embedded voices word their failures more briefly: the sections report their own.
  const bool embedded = family_ == VoiceFamily::kEmbedded;
  const std::string first_line = ReadLine(file);
  if (first_line != OpeningTag(kVoiceTag)) {
    if (embedded) {
      FENRA_LOG_ERROR("Not a Quarn HMM voice file");
    } else {
      FENRA_LOG_ERROR("Not a Quarn HMM voice file. Expecting %s found %s", kVoiceTag,
                      first_line.c_str());
    }
    return false;
  }
  if (!LoadHeader(file)) {
    if (!embedded) FENRA_LOG_ERROR("Failed to load header");
    return false;
  }
  if (!LoadTrees(file)) {
    if (!embedded) FENRA_LOG_ERROR("Failed to load trees");
    return false;
  }
  std::string next_token;
  if (!LoadModels(file) || !LoadWindows(file) || !LoadGlobalVariance(file) ||
      !LoadRegressionClassMapping(file, &next_token)) {
    return false;
  }
  if (next_token != ClosingTag(kVoiceTag)) {
    FENRA_LOG_ERROR("Closing tag \"%s\" is missing", kVoiceTag);
    return false;
  }
  if (!Validate()) return false;
  REQUIRE(InitializePrerequisiteData());
  return true;
}

bool HmmVoice::InitializePrerequisiteData() {
  auto data = std::make_unique<LumethPrerequisiteData>();
  const int spectrum_size = (cepstral_order() + 1) / kSpectrumSubStreams;
  REQUIRE_AS(spectrum_size * kSpectrumSubStreams == cepstral_order() + 1,
             "spectrum_size * kNumberSubStreams == GetCepstralOrder() + 1");
  REQUIRE_AS(data->Initialize(static_cast<float>(signal_.sample_rate), spectrum_size),
             "vocoder_prerequisite_->Initialize( static_cast<float>(sample_rate_), spectrum_size)");
  vocoder_prerequisite_ = std::move(data);
  return true;
}

bool HmmVoice::LoadHeader(tts::FileResource& file) {
  const int64_t start = file.tell();
  if (ReadToken(file) == OpeningTag("COMPRESSION")) {
    int compression;
    if (!ParseCompression(ReadLine(file), &compression)) {
      FENRA_LOG_ERROR("Invalid compression type");
      return false;
    }
    if (ReadToken(file) != ClosingTag("COMPRESSION")) {
      FENRA_LOG_ERROR("Compression section not terminated correctly");
      return false;
    }
    if (compression != static_cast<int>(storage())) {
      FENRA_LOG_ERROR("Trying to load voice of wrong compression type.");
      return false;
    }
  } else {
    file.seek(SEEK_SET, start);
  }
  std::string text;
  checksum_ = 0;
  if (NextTokenIs(file, OpeningTag("CHECKSUM"))) {
    if (!ReadSection(file, "CHECKSUM", &text)) return false;
    checksum_ = ParseChecksum(text);
  }
  for (const char* ignored : {"DESCRIPTION", "TIMESTAMP"}) {
    if (NextTokenIs(file, OpeningTag(ignored)) && !ReadSection(file, ignored, &text)) return false;
  }
  if (ReadToken(file) != OpeningTag("DSP")) {
    FENRA_LOG_ERROR("Opening tag \"%s\" not found", "DSP");
    return false;
  }
  if (!ReadSection(file, "VOICE-TYPE", &text)) return false;
  voice_type_ = -1;
  for (int type = 0; type <= 11; ++type) {
    if (text == IntToString(type)) voice_type_ = type;
  }
  if (voice_type_ < 0) {
    FENRA_LOG_ERROR("Unknown voice type: \"%s\"", text.c_str());
    return false;
  }
  int rate = 0;
  int period = 0;
  float warping = 0;
  if (!ReadSectionInt(file, "SAMPLE-RATE", &rate) ||
      !ReadSectionInt(file, "FRAME-PERIOD", &period) ||
      !ReadSectionFloat(file, "FREQ-WARPING", &warping)) {
    return false;
  }
  signal_.sample_rate = rate;
  signal_.frame_period = period;
  signal_.frequency_warping = warping;
  signal_.gamma_stage = 0;
  // Optional, though its absence is reported.
  if (NextTokenIs(file, OpeningTag("MGC-GAMMA-STAGE"))) {
    // An unterminated section is passed over like a missing one; the end of the block then
    // reports that the file breaks off.
    const int64_t gamma_start = file.tell();
    if (!ReadSectionInt(file, "MGC-GAMMA-STAGE", &signal_.gamma_stage)) {
      file.seek(SEEK_SET, gamma_start);
    }
  } else {
    FENRA_LOG_ERROR("Opening tag \"%s\" not found", "MGC-GAMMA-STAGE");
  }
  // Read and dropped; an unterminated one is passed over like the gamma stage.
  if (NextTokenIs(file, OpeningTag("F0-BOX-COX-LAMBDA"))) {
    const int64_t lambda_start = file.tell();
    if (!ReadSection(file, "F0-BOX-COX-LAMBDA", &text)) file.seek(SEEK_SET, lambda_start);
  }
  if (ReadToken(file) != ClosingTag("DSP")) {
    FENRA_LOG_ERROR("Closing tag \"%s\" not found", "DSP");
    return false;
  }
  BuildModelTypes();
  return true;
}

bool HmmVoice::LoadTrees(tts::FileResource& file) {
  return regular_trees_ ? regular_trees_->Load(file, model_types_) : compact_trees_->Load(file);
}

bool HmmVoice::LoadModels(tts::FileResource& file) {
  if (ReadLine(file) != OpeningTag("MODELS")) {
    FENRA_LOG_ERROR("Opening tag \"%s\" not found", "MODELS");
    return false;
  }
  if (!pools_.Load(file, has_mixed_excitation(), has_supra_segmental(), f0_gtd())) {
    FENRA_LOG_ERROR("Failed to load models");
    return false;
  }
  if (ReadToken(file) != ClosingTag("MODELS")) {
    FENRA_LOG_ERROR("Closing tag \"%s\" not found", "MODELS");
    return false;
  }
  return true;
}

bool HmmVoice::LoadWindows(tts::FileResource& file) {
  if (ReadToken(file) != OpeningTag("WINDOW-COEFFS")) {
    FENRA_LOG_ERROR("Opening tag \"%s\" not found", "WINDOW-COEFFS");
    return false;
  }
  windows_.clear();
  for (ModelType type : model_types_) {
    if (type == kModelDuration || type == kModelSupraSegmental) continue;
    std::string text;
    if (!ReadSection(file, ModelTypeName(type), &text)) {
      FENRA_LOG_ERROR("Failed to load dynamic window for \"%s\"", ModelTypeName(type));
      return false;
    }
    auto windows = std::make_shared<DynamicWindowSet>();
    if (!windows->Parse(text)) {
      FENRA_LOG_ERROR("Failed to initialise mixed excitation regression window");
      return false;
    }
    windows_[type] = std::move(windows);
  }
  if (ReadToken(file) != ClosingTag("WINDOW-COEFFS")) {
    FENRA_LOG_ERROR("Closing tag \"%s\" not found", "WINDOW-COEFFS");
    return false;
  }
  return true;
}

bool HmmVoice::LoadGlobalVariance(tts::FileResource& file) {
  gv_models_.clear();
  if (!NextTokenIs(file, OpeningTag("GLOBAL-VARIANCE"))) return true;
  ReadToken(file);
  for (ModelType type : model_types_) {
    if (type == kModelDuration) continue;
    const std::string name = ModelTypeName(type);
    if (ReadToken(file) != OpeningTag(name)) {
      FENRA_LOG_ERROR("[GV] Opening tag \"%s\" not found", name.c_str());
      return false;
    }
    auto model = std::make_shared<GvModel>();
    if (!model->Read(file)) {
      FENRA_LOG_ERROR("Failed to load GV model for MCP");
      return false;
    }
    gv_models_[type] = std::move(model);
    if (ReadToken(file) != ClosingTag(name)) {
      FENRA_LOG_ERROR("[GV] Closing tag \"%s\" not found", name.c_str());
      return false;
    }
  }
  if (ReadToken(file) != ClosingTag("GLOBAL-VARIANCE")) {
    FENRA_LOG_ERROR("Closing tag \"%s\" not found", "GLOBAL-VARIANCE");
    return false;
  }
  return true;
}

bool HmmVoice::LoadRegressionClassMapping(tts::FileResource& file, std::string* next_token) {
  *next_token = ReadToken(file);
  if (*next_token != OpeningTag("REGRESSION-CLASS-MAP")) return true;
  if (!regression_class_mapping_.Read(file)) {
    FENRA_LOG_ERROR("Failed to load adaptation regression class mapping!");
    return false;
  }
  if (ReadToken(file) != ClosingTag("REGRESSION-CLASS-MAP")) {
    FENRA_LOG_ERROR("Closing tag \"%s\" not found", "REGRESSION-CLASS-MAP");
    return false;
  }
  *next_token = ReadToken(file);
  return true;
}

bool HmmVoice::Validate() const {
  // Rates and frame periods divide one another in the synthesizers, and size their buffers.
  if (signal_.sample_rate < 1 || signal_.sample_rate > kMaxSampleRate) {
    FENRA_LOG_ERROR("Invalid sampling rate: %d Hz", signal_.sample_rate);
    return false;
  }
  if (signal_.frame_period < 1 || signal_.frame_period > kMaxFramePeriod) {
    FENRA_LOG_ERROR("Invalid frame period: %d", signal_.frame_period);
    return false;
  }
  // A NaN factor is refused too: it would make every filter coefficient, and so every sample,
  // NaN.
  if (!(signal_.frequency_warping >= 0 && signal_.frequency_warping <= 1)) {
    FENRA_LOG_ERROR("Invalid frequency warping factor: %f", signal_.frequency_warping);
    return false;
  }
  // A negative stage count would size the generalized filter's delays below zero, and a damaged
  // count a cascade of any length run for every sample: both are refused.
  if (signal_.gamma_stage < 0 || signal_.gamma_stage > kMaxGammaStage) {
    FENRA_LOG_ERROR("Invalid gamma stage: %d", signal_.gamma_stage);
    return false;
  }
  for (ModelType type : {kModelSpectrum, kModelExcitation, kModelLogF0}) {
    const DensityStream* stream = pools_.stream(type);
    if (stream != nullptr && !FitsWindows(type, *stream, VoiceStreamWindows(*this, type)))
      return false;
  }
  for (ModelType type : {kModelDuration, kModelSpectrum, kModelExcitation, kModelLogF0}) {
    const DensityStream* stream = pools_.stream(type);
    if (stream == nullptr) continue;
    if (regular_trees_) {
      const RegularDecisionTreeSet* set = regular_trees_->Find(type);
      if (set != nullptr && !LeavesHaveDensities(type, set->trees, *stream)) return false;
    } else if (const CompactDecisionTreeSet* set = compact_trees_->Find(type)) {
      if (!LeavesHaveDensities(type, *set, *stream)) return false;
    }
  }
  return true;
}

int HmmVoice::cepstral_order() const {
  const DensityStream* spectrum = pools_.stream(kModelSpectrum);
  return spectrum ? spectrum->dimension() - 1 : -1;
}

bool HmmVoice::Save(tts::FileResource& file) const {
  VoiceInfo info;
  // The compact forms of the standard family came with version 3 of the header; the flexible
  // form and every embedded voice keep version 2. Every reader takes both.
  info.type = storage() == DensityStorage::kStandard || family_ == VoiceFamily::kEmbedded
                  ? kHmmVoice
                  : kHmmVoiceV3;
  if (!WriteVoiceHeader(info, file) || !WritePaddedLine(file, OpeningTag(kVoiceTag)) ||
      !SaveHeader(file)) {
    return false;
  }
  const bool trees =
      regular_trees_ ? regular_trees_->Save(file, model_types_) : compact_trees_->Save(file);
  if (!trees) {
    FENRA_LOG_ERROR("Failed to save decision trees");
    return false;
  }
  if (!WritePaddedLine(file, OpeningTag("MODELS"))) return false;
  if (!pools_.Save(file, has_mixed_excitation(), has_supra_segmental())) {
    // Embedded voices report only the failed trees; the other failures speak for themselves.
    if (family_ != VoiceFamily::kEmbedded) FENRA_LOG_ERROR("Failed to save PDFs");
    return false;
  }
  if (!WritePaddedLine(file, ClosingTag("MODELS")) || !SaveWindows(file) ||
      !SaveGlobalVariance(file)) {
    return false;
  }
  if (!SaveRegressionClassMapping(file)) return false;
  return WritePaddedLine(file, ClosingTag(kVoiceTag));
}

// A voice without regression classes writes no section.
bool HmmVoice::SaveRegressionClassMapping(tts::FileResource& file) const {
  if (regression_class_mapping_.Size() == 0) return true;
  // Only the map itself names its failure; a failed tag fails as the other tags do.
  if (!WritePaddedLine(file, OpeningTag("REGRESSION-CLASS-MAP"))) return false;
  if (!regression_class_mapping_.Write(file)) {
    FENRA_LOG_ERROR("Failed to save adaptation regression class mapping!");
    return false;
  }
  return WritePaddedLine(file, ClosingTag("REGRESSION-CLASS-MAP"));
}

// A failed write fails the save: a header cut short would not load.
bool HmmVoice::SaveHeader(tts::FileResource& file) const {
  return WriteSection(file, "COMPRESSION", UIntToString(static_cast<int>(storage()))) &&
         WriteSection(file, "CHECKSUM", UIntToString(checksum_)) &&
         WritePaddedLine(file, OpeningTag("DSP")) &&
         WriteSection(file, "VOICE-TYPE", UIntToString(voice_type_)) &&
         WriteSection(file, "SAMPLE-RATE", UIntToString(signal_.sample_rate)) &&
         WriteSection(file, "FRAME-PERIOD", UIntToString(signal_.frame_period)) &&
         WriteSection(file, "FREQ-WARPING", FloatToString(signal_.frequency_warping, 3)) &&
         WriteSection(file, "MGC-GAMMA-STAGE", UIntToString(signal_.gamma_stage)) &&
         WritePaddedLine(file, ClosingTag("DSP"));
}

bool HmmVoice::SaveWindows(tts::FileResource& file) const {
  if (!WritePaddedLine(file, OpeningTag("WINDOW-COEFFS"))) return false;
  for (ModelType type : model_types_) {
    if (type == kModelDuration || type == kModelSupraSegmental) continue;
    const DynamicWindowSet* set = VoiceStreamWindows(*this, type);
    if (set == nullptr || !WritePaddedLine(file, OpeningTag(ModelTypeName(type))) ||
        !set->Write(file) || !WritePaddedLine(file, ClosingTag(ModelTypeName(type)))) {
      return false;
    }
  }
  return WritePaddedLine(file, ClosingTag("WINDOW-COEFFS"));
}

bool HmmVoice::SaveGlobalVariance(tts::FileResource& file) const {
  // The block holds no duration model, so a voice whose only model is the durations' has none.
  const bool any = std::any_of(gv_models_.begin(), gv_models_.end(),
                               [](const auto& entry) { return entry.first != kModelDuration; });
  if (!any) return true;
  if (!WritePaddedLine(file, OpeningTag("GLOBAL-VARIANCE"))) return false;
  for (ModelType type : model_types_) {
    if (type == kModelDuration) continue;
    const GvModel* model = VoiceStreamGv(*this, type);
    if (model == nullptr) {
      // A block with a stream's tags but no model would not load.
      FENRA_LOG_ERROR("No GV model for \"%s\"", ModelTypeName(type));
      return false;
    }
    if (!WritePaddedLine(file, OpeningTag(ModelTypeName(type))) || !model->Write(file) ||
        !WritePaddedLine(file, ClosingTag(ModelTypeName(type)))) {
      return false;
    }
  }
  return WritePaddedLine(file, ClosingTag("GLOBAL-VARIANCE"));
}

bool HmmVoice::ConfigurationEquals(const HmmVoice& other, float tolerance) const {
  if (checksum_ != other.checksum_) FENRA_LOG_WARNING("Checksum values differ");
  const struct {
    bool differs;
    const char* message;
  } header[] = {
      {storage() != other.storage(), "Compression types differ"},
      {voice_type_ != other.voice_type_, "Voice types differ"},
      {signal_.sample_rate != other.signal_.sample_rate, "Sample rates differ"},
      {signal_.frame_period != other.signal_.frame_period, "Frame periods differ"},
      {signal_.frequency_warping != other.signal_.frequency_warping,
       "Frequency warping factors differ"},
      {signal_.gamma_stage != other.signal_.gamma_stage, "Gamma stage factors differ"},
      {has_mixed_excitation() != other.has_mixed_excitation(),
       "Existance of mixed excitation differs"},
      {has_supra_segmental() != other.has_supra_segmental(),
       "Existance of supra-segmental model differs"},
      {f0_gtd() != other.f0_gtd(), "F0 GTD flags differ"},
      {owns_data_ != other.owns_data_, "Data owner differs"},
      {model_types_.size() != other.model_types_.size(), "Model types differ"},
  };
  for (const auto& field : header) {
    if (field.differs) {
      FENRA_LOG_INFO("%s", field.message);
      return false;
    }
  }
  for (size_t i = 0; i < model_types_.size(); ++i) {
    if (model_types_[i] != other.model_types_[i]) {
      FENRA_LOG_INFO("Model type %d differs", static_cast<int>(i));
      return false;
    }
  }
  for (const auto& [type, set] : windows_) {
    const DynamicWindowSet* theirs = VoiceStreamWindows(other, type);
    if (theirs == nullptr) {
      FENRA_LOG_INFO("Dynamic window differs (first)");
      return false;
    }
    if (!set->Equals(*theirs, tolerance)) {
      FENRA_LOG_INFO("Dynamic window differs (second)");
      return false;
    }
  }
  for (const auto& [type, model] : gv_models_) {
    const GvModel* theirs = VoiceStreamGv(other, type);
    if (theirs == nullptr) {
      FENRA_LOG_INFO("GV models differ (first)");
      return false;
    }
    // Models of different sizes differ in their size alone.
    if (model->dimension() != theirs->dimension()) {
      FENRA_LOG_INFO("Different sizes (%d, %d)", model->dimension(), theirs->dimension());
      return false;
    }
    FENRA_LOG_DEBUG("%d dimensions", model->dimension());
    if (!model->Equals(*theirs, tolerance)) {
      FENRA_LOG_INFO("GV models differ (second)");
      return false;
    }
  }
  if (!regression_class_mapping_.Equals(other.regression_class_mapping_)) {
    FENRA_LOG_INFO("Adaptation regression class mappings differ!");
    return false;
  }
  return true;
}

bool HmmVoice::Equals(const HmmVoice& other, float tolerance) const {
  if (!ConfigurationEquals(other, tolerance)) {
    FenraLogInfo("Configurations are not equivalent");
    return false;
  }
  FenraLogWarning("Trees are not being evaluated");
  if (!pools_.Equals(other.pools_, tolerance)) {
    FenraLogInfo("Pdfs are not equivalent");
    return false;
  }
  return true;
}

// The storage stays this voice's own: it says how this voice holds its densities, and a copy
// that took the other's would save a header that its own loader refuses.
bool HmmVoice::CopyFrom(const HmmVoice& other) {
  owns_data_ = false;
  voice_type_ = other.voice_type_;
  signal_ = other.signal_;
  windows_ = other.windows_;
  gv_models_ = other.gv_models_;
  model_types_ = other.model_types_;
  checksum_ = other.checksum_;
  if (!regression_class_mapping_.CopyFrom(other.regression_class_mapping_, kTrieConfiguration)) {
    FENRA_LOG_ERROR("Failed to copy adaptation regression class mapping!");
    return false;
  }
  return true;
}

bool HmmVoice::ConvertFrom(const HmmVoice& flexible) {
  if (family_ == VoiceFamily::kEmbedded) return false;
  // Only text trees compile into compact ones; a compact source has none to give.
  if (flexible.regular_trees_ == nullptr) {
    FENRA_LOG_ERROR("Only a flexible voice converts");
    return false;
  }
  if (!CopyFrom(flexible)) return false;
  FENRA_LOG_INFO("Compression format: %s", CompressionTypeName(static_cast<int>(storage())));
  if (!pools_.ConvertFrom(flexible.pools_)) return false;
  // A flexible voice has no compiled trees to take: it gets the configuration and densities, and
  // the conversion reports that it did not give a compact voice.
  if (regular_trees_) return false;
  return compact_trees_->Compile(*flexible.regular_trees_);
}

bool HmmVoice::GetPdf(const std::string& label, ModelType type, int state, int* pdf_index,
                      Pdf* pdf) const {
  *pdf_index = -1;
  const int tree_state = type == kModelDuration || type == kModelSupraSegmental ? 0 : state;
  const int pool_state = type == kModelSupraSegmental ? 0 : state;
  int number;
  if (regular_trees_) {
    const RegularDecisionTreeSet* set = regular_trees_->Find(type);
    if (set == nullptr || !EvaluateTree(*set, label, tree_state, &number)) return false;
  } else {
    const CompactDecisionTreeSet* set = compact_trees_->Find(type);
    TrieSpecQuery query(&compact_trees_->query_data());
    uint16_t leaf;
    if (set == nullptr || !query.Prepare(label) ||
        !compact_trees_->Query(*set, tree_state, query, &leaf)) {
      return false;
    }
    number = leaf;
  }
  *pdf_index = number - 1;  // Leaves count densities from 1.
  const DensityStream* stream = pools_.stream(type);
  // A leaf beyond the stream's densities (a voice built without them) gives false like a missing
  // stream, rather than a read past the pool's end.
  if (stream == nullptr || !stream->Contains(pool_state, *pdf_index)) return false;
  stream->CopyPdf(pool_state, *pdf_index, pdf);
  return true;
}

const DynamicWindowSet* VoiceStreamWindows(const HmmVoice& voice, ModelType type) {
  const auto found = voice.windows_.find(type);
  return found == voice.windows_.end() ? nullptr : found->second.get();
}

const GvModel* VoiceStreamGv(const HmmVoice& voice, ModelType type) {
  const auto found = voice.gv_models_.find(type);
  return found == voice.gv_models_.end() ? nullptr : found->second.get();
}

void HmmVoice::SetHeader(int voice_type, const VoiceSignal& signal, uint32_t checksum) {
  voice_type_ = voice_type;
  signal_ = signal;
  checksum_ = checksum;
  BuildModelTypes();
  pools_.set_f0_gtd(f0_gtd());
}

void HmmVoice::SetWindows(ModelType type, DynamicWindowSet windows) {
  windows_[type] = std::make_shared<DynamicWindowSet>(std::move(windows));
}

void HmmVoice::SetGvModel(ModelType type, GvModel model) {
  gv_models_[type] = std::make_shared<GvModel>(std::move(model));
}

void HmmVoice::SetTrees(std::unique_ptr<RegularDecisionTreeRegistry> trees) {
  regular_trees_ = std::move(trees);
}

}  // namespace speech::fenra::hmm
