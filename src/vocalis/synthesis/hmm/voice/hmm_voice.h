// An HMM voice: its signal constants, its decision trees and densities, the dynamic windows and
// global-variance models of its streams, and the map from densities to adaptation classes, as
// one voice file holds them:
//
//   QUINTELO-VESK header line; <QUARN-HMM-VOICE>
//   <COMPRESSION> (optional), <CHECKSUM> (optional), <DESCRIPTION>, <TIMESTAMP> (read, ignored)
//   <DSP> <VOICE-TYPE> <SAMPLE-RATE> <FRAME-PERIOD> <FREQ-WARPING> [<MGC-GAMMA-STAGE>] </DSP>
//   the trees: text trees in <TREES> for a flexible voice, else the compact block
//   <MODELS> the density pools </MODELS>
//   <WINDOW-COEFFS> a section per stream </WINDOW-COEFFS>
//   [<GLOBAL-VARIANCE> per stream its tag, the binary model, its closing tag </GLOBAL-VARIANCE>]
//   [<REGRESSION-CLASS-MAP> the key-value trie </REGRESSION-CLASS-MAP>]
//   </QUARN-HMM-VOICE>
//
// The compression type chooses the storage: text trees and nested densities (0, "flexible"), or
// compact trees with 16-bit codes (1), 8-bit codes (2) or lossless pairs (3). The voice type,
// 0 .. 11, chooses the streams: every type but 0 has mixed excitation, 8 has one GTD F0
// distribution, 11 a supra-segmental stream. A loaded voice is only read, by any number of
// syntheses.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/storage/marisa_key_value_trie.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/densities/pdf_pools.h"
#include "vocalis/synthesis/hmm/streams/dynamic_window_set.h"
#include "vocalis/synthesis/hmm/streams/gv_model.h"
#include "vocalis/synthesis/hmm/streams/model_type.h"
#include "vocalis/synthesis/hmm/trees/compact_tree.h"
#include "vocalis/synthesis/hmm/trees/regular_tree.h"
#include "vocalis/synthesis/vocoder/prerequisites/lumeth_prerequisite_data.h"

namespace speech::fenra::hmm {

// The name of a compression type; "flexible" for any unknown one.
const char* CompressionTypeName(int type);

// Which synthesizer a voice serves: the full one, or the embedded one, whose voices are only read.
enum class VoiceFamily { kStandard, kEmbedded };

class HmmVoice {
 public:
  explicit HmmVoice(DensityStorage storage, VoiceFamily family = VoiceFamily::kStandard);

  // Reads the voice header line and the compression type, and loads a voice of that type. Null,
  // after an ERROR line, when the file holds no valid voice. A voice file in memory must outlive
  // the voice.
  static std::unique_ptr<HmmVoice> Read(tts::FileResource& file,
                                        VoiceFamily family = VoiceFamily::kStandard);

  // The voice file after its header line. False, after an ERROR line, on anything the voice
  // cannot use: a damaged section, a tree leaf without its density, a rate above 48 kHz, a frame
  // longer than a second, a warping factor outside [0, 1], a gamma stage out of 0 .. 16, a value
  // that is not finite, a stream that its windows do not fit.
  bool Load(tts::FileResource& file);
  // The whole file, header line included.
  bool Save(tts::FileResource& file) const;

  // The signal constants, streams, data ownership, windows, GV models, regression classes and
  // densities within `tolerance` (the trees are not compared); logs the first difference.
  bool Equals(const HmmVoice& other, float tolerance) const;

  // Gives this voice the header, windows, GV models and stream list of `other`, sharing the
  // windows and GV models, and a copy of its regression classes; its own storage, trees and
  // densities stay. The copy no longer owns its data, and so never equals a voice that does.
  // False, after an ERROR line, when the regression classes cannot be copied.
  bool CopyFrom(const HmmVoice& other);

  // Makes this voice, of any storage, a copy of a flexible one (CopyFrom, then its trees compiled
  // and its densities packed). False, after an ERROR line, when they do not fit. An embedded voice
  // never converts: false, and nothing changes.
  bool ConvertFrom(const HmmVoice& flexible);

  DensityStorage storage() const { return pools_.storage(); }
  VoiceFamily family() const { return family_; }
  int voice_type() const { return voice_type_; }
  VoiceSignal signal() const { return signal_; }
  uint32_t checksum() const { return checksum_; }
  // False once the voice shares another's data through CopyFrom.
  bool owns_data() const { return owns_data_; }
  const std::vector<ModelType>& model_types() const { return model_types_; }
  bool has_mixed_excitation() const { return voice_type_ != 0; }
  bool has_supra_segmental() const { return voice_type_ == 11; }
  bool f0_gtd() const { return voice_type_ == 8; }
  // The spectrum's dimension less one.
  int cepstral_order() const;

  const MarisaKeyValueTrie& regression_class_mapping() const { return regression_class_mapping_; }
  const PdfPools& pools() const { return pools_; }
  // The density that the trees give `label` in `state` (from 0) of a stream: its index and its
  // pairs, for F0 without the voicing. Durations have one tree for every state; the
  // supra-segmental stream has one tree and one state. False, with the index -1, for a stream
  // without trees or a label that reaches no leaf; false also for a leaf without its density.
  bool GetPdf(const std::string& label, ModelType type, int state, int* pdf_index, Pdf* pdf) const;

  // The vocoder's tables for this voice's rate and spectrum; null until the voice is loaded.
  const LumethPrerequisiteData* vocoder_prerequisite() const { return vocoder_prerequisite_.get(); }
  // One of the two, by storage.
  const RegularDecisionTreeRegistry* regular_trees() const { return regular_trees_.get(); }
  const CompactDecisionTreeRegistry* compact_trees() const { return compact_trees_.get(); }

  // For building a flexible voice in code.
  void SetHeader(int voice_type, const VoiceSignal& signal, uint32_t checksum);
  void SetWindows(ModelType type, DynamicWindowSet windows);
  void SetGvModel(ModelType type, GvModel model);
  void SetTrees(std::unique_ptr<RegularDecisionTreeRegistry> trees);
  PdfPools& mutable_pools() { return pools_; }

 private:
  friend const DynamicWindowSet* VoiceStreamWindows(const HmmVoice& voice, ModelType type);
  friend const GvModel* VoiceStreamGv(const HmmVoice& voice, ModelType type);

  bool LoadHeader(tts::FileResource& file);
  bool LoadTrees(tts::FileResource& file);
  bool LoadModels(tts::FileResource& file);
  bool LoadWindows(tts::FileResource& file);
  bool LoadGlobalVariance(tts::FileResource& file);
  bool LoadRegressionClassMapping(tts::FileResource& file, std::string* next_token);
  bool Validate() const;
  // The signal constants, windows, GV models and regression classes.
  bool ConfigurationEquals(const HmmVoice& other, float tolerance) const;
  bool InitializePrerequisiteData();
  bool SaveHeader(tts::FileResource& file) const;
  bool SaveWindows(tts::FileResource& file) const;
  bool SaveGlobalVariance(tts::FileResource& file) const;
  bool SaveRegressionClassMapping(tts::FileResource& file) const;
  void BuildModelTypes();

  VoiceFamily family_;
  int voice_type_ = 0;
  VoiceSignal signal_;
  uint32_t checksum_ = 0;
  bool owns_data_ = true;
  std::vector<ModelType> model_types_;
  std::map<ModelType, std::shared_ptr<const DynamicWindowSet>> windows_;
  std::map<ModelType, std::shared_ptr<const GvModel>> gv_models_;
  MarisaKeyValueTrie regression_class_mapping_;
  std::unique_ptr<RegularDecisionTreeRegistry> regular_trees_;
  std::unique_ptr<CompactDecisionTreeRegistry> compact_trees_;
  PdfPools pools_;
  std::unique_ptr<LumethPrerequisiteData> vocoder_prerequisite_;
};

// A stream's dynamic windows and its global-variance model; null for a stream without them.
const DynamicWindowSet* VoiceStreamWindows(const HmmVoice& voice, ModelType type);
const GvModel* VoiceStreamGv(const HmmVoice& voice, ModelType type);

// The voice factory, the first half of Read. The file stands just after its voice header line:
// reads the voice tag and the compression type and makes an empty voice of that storage form for
// Load, with the file's position unchanged. Null, after an ERROR line, when the file holds no HMM
// voice tag or names no storage form.
std::unique_ptr<HmmVoice> ReadHmmVoiceTag(tts::FileResource& file);
// The same for the voices of the embedded synthesizer.
std::unique_ptr<HmmVoice> CreateEmbeddedHmmVoice(tts::FileResource& file);
// An empty embedded voice of a compression type: 1 .. 3 that storage form, any other the
// flexible one.
std::unique_ptr<HmmVoice> CreateEmbeddedVoiceByStorage(int compression_type);

}  // namespace speech::fenra::hmm
