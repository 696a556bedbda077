// All the densities of one HMM voice: the duration, spectrum, mixed-excitation, F0 and
// supra-segmental streams, in the storage that the voice's compression type chooses.
//
// Stored: int32 number of states; the durations for that many states; the spectrum; the mixed
// excitation when the voice has it; the F0 stream; the supra-segmental stream, of one state, when
// the voice has it. Each stream in the form of its storage (standard_streams.h, packed_stream.h).
#pragma once

#include <memory>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/hmm/densities/density_stream.h"
#include "vocalis/synthesis/hmm/streams/model_type.h"

namespace speech::fenra::hmm {

// The compression types of a voice file. A voice and its pools carry the type as a value, one
// class serving all four forms in place of a class per form; what a voice loads, saves, compares
// and synthesises is the same for each form either way.
enum class DensityStorage : int {
  kStandard = 0,     // "flexible"
  kQuantized16 = 1,  // "16bit compression"
  kQuantized8 = 2,   // "8bit compression"
  kBinary = 3,       // "lossless binary"
};

class PdfPools {
 public:
  explicit PdfPools(DensityStorage storage) : storage_(storage) {}

  // `f0_gtd`: the F0 stream has one three-dimensional distribution (voice type 8). False, after
  // an ERROR line naming the stream, on the first stream that does not load; the pools are then
  // only fit to be discarded. A voice file in memory must outlive pools loaded from it.
  bool Load(tts::FileResource& file, bool has_excitation, bool has_supra_segmental, bool f0_gtd);
  // Writes the layout that Load reads with the same flags: the mixed-excitation and the
  // supra-segmental streams only when their flag is set. False on the first failed write, and
  // when a flag asks for a stream these pools do not have.
  bool Save(tts::FileResource& file, bool has_excitation, bool has_supra_segmental) const;

  // Everything but the supra-segmental stream, within `tolerance`; logs the first difference.
  bool Equals(const PdfPools& other, float tolerance) const;

  // Fills these pools, of any storage, from standard ones. False, after an ERROR line, when a
  // stream does not fit the storage.
  bool ConvertFrom(const PdfPools& standard);

  DensityStorage storage() const { return storage_; }
  int num_states() const { return num_states_; }
  // 1 for a single F0 distribution, else the F0 stream's dimension.
  int num_f0_streams() const { return num_f0_streams_; }
  // Null for a stream that the voice does not have.
  const DensityStream* stream(ModelType type) const { return streams_[type].get(); }

  // For building standard pools in code.
  void Assign(ModelType type, std::unique_ptr<DensityStream> stream);
  void set_num_states(int states) { num_states_ = states; }
  void set_f0_gtd(bool gtd) { f0_gtd_ = gtd; }

 private:
  std::unique_ptr<DensityStream> MakeStream(ModelType type) const;
  void UpdateHeader();

  DensityStorage storage_;
  int num_states_ = 0;
  int num_f0_streams_ = 0;
  bool f0_gtd_ = false;
  std::unique_ptr<DensityStream> streams_[kModelSupraSegmental + 1];
};

}  // namespace speech::fenra::hmm
