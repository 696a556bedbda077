// The base of the engine's synthesizers. It prepares a request the same way for all of them: it
// compiles the voice's linguistic attributes, turns the words of the utterance into syllables,
// phonemes and specification items, writes their model features and, where the voice's methods
// need them, their HMM labels. The synthesizers then search or generate and render the audio.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/common/project_file.h"
#include "vocalis/synthesis/common/synthesis_state.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/linguistic/builder/linguistic_builder.h"
#include "vocalis/synthesis/linguistic/engine_lexicon/lexicon.h"
#include "vocalis/synthesis/linguistic/synthesizer/synthesis_request.h"

namespace speech::fenra {

// Makes a file resource of one kind, for the further files of a voice project.
using FileResourceFactory = std::function<std::unique_ptr<tts::FileResource>()>;

class Synthesizer {
 public:
  Synthesizer() = default;
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;
  virtual ~Synthesizer() = default;

  // Prepares the request and synthesizes it. False when either step fails.
  virtual bool Process(SynthesisRequest* request) = 0;

  // Whether some word of the utterance is named other than "sil".
  virtual bool HasSpeech(const SynthesisRequest& request) const;

  // Renders the whole utterance into the request's waveform.
  virtual bool GenerateWaveform(SynthesisRequest* request) = 0;

  // For buffered synthesis: a new state, owned by the caller, for SynthesizeBuffered.
  virtual std::unique_ptr<SynthesisState> NewSynthesisState(SynthesisRequest* request) = 0;

  // Writes at most `capacity` samples and returns how many it wrote; the state tells whether
  // synthesis has failed or finished.
  virtual int SynthesizeBuffered(SynthesisRequest* request, int16_t* samples, int capacity,
                                 SynthesisState* state) = 0;

  // Searches or generates for a prepared request, keeping the `n_best` best paths. A copycat
  // source is a recording of the same units whose timing and pitch (from its f0 track) the
  // synthesis copies; without one the voice's configured prosody applies.
  virtual bool RunSynthesis(SynthesisRequest* request, int n_best,
                            const LinguisticUtterance* copycat_source = nullptr,
                            const Track* copycat_f0 = nullptr) = 0;

  // Of the loaded voice.
  virtual int SampleRate() const = 0;

  // Reads a voice, starting with its header.
  virtual bool LoadVoice(tts::FileResource& file) = 0;

  // Loads the further files that a voice project names, opening each with one of the factories
  // (`use_a` chooses) and keeping them in `opened`. Here: nothing to load.
  virtual bool LoadFromProject(const ProjectFile& project, const FileResourceFactory& factory_a,
                               const FileResourceFactory& factory_b, bool use_a,
                               std::vector<std::unique_ptr<tts::FileResource>>* opened);

  // The voice's params and lexicon, which must outlive the synthesizer.
  void set_params(const TreeMap* params) { params_ = params; }
  void set_lexicon(const Lexicon* lexicon) { lexicon_ = lexicon; }
  const TreeMap* params() const { return params_; }
  const Lexicon* lexicon() const { return lexicon_; }
  // Null until compiled.
  const LinguisticAttributes* attributes() const { return attributes_.get(); }

  // Compiles the attributes from the params once. False after an error line; a failed compile
  // keeps nothing, so a later call tries again.
  bool CompileLinguisticAttributes();

  // Adds the syllables, phonemes and specification items of every word: one specification per
  // phoneme, or for diphone units one per phoneme after the first.
  bool FetchPronunciations(LinguisticBuilder* builder, SynthesisRequest* request);

  // Writes the model features, passes the word-level unit constraints down to the specification
  // items, and adds the HMM labels where the methods in the params use them.
  bool MakeSpecification(LinguisticBuilder* builder, SynthesisRequest* request);

  // Both of the above, with a builder over the voice's and the request's lexicons.
  bool PrepareUtterance(SynthesisRequest* request);

 private:
  bool NeedsHmmLabels() const;

  const TreeMap* params_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
  std::unique_ptr<LinguisticAttributes> attributes_;
};

// Creates the synthesizers by method name. Filled while the library loads; the first creator
// registered under a name stays.
class SynthesizerRegistry {
 public:
  using Creator = std::function<std::unique_ptr<Synthesizer>()>;

  // False when the name was taken, which keeps the earlier creator.
  static bool Register(const std::string& name, Creator creator);

  // Null for a name that nothing registered.
  static std::unique_ptr<Synthesizer> Create(const std::string& name);
};

}  // namespace speech::fenra
