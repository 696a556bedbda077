#include "vocalis/synthesis/hmm/densities/pdf_pools.h"

#include <cstdio>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/densities/packed_stream.h"
#include "vocalis/synthesis/hmm/densities/standard_streams.h"
#include "vocalis/synthesis/hmm/densities/stored_numbers.h"

namespace speech::fenra::hmm {
namespace {

// The streams in file order, with the words that messages use for them.
struct StreamRow {
  ModelType type;
  const char* load_error;
  const char* saving;
  const char* converting;
};
constexpr StreamRow kStreams[] = {
    {kModelDuration, "hmm: Failed to load duration PDFs", "[pdf pool] Saving durations ...",
     "[quantization]>>> Compressing duration ..."},
    {kModelSpectrum, "hmm: Failed to load cepstra PDFs", "[pdf pool] Saving cepstra ...",
     "[quantization]>>> Compressing cepstra ..."},
    {kModelExcitation, "hmm: Failed to load mixed excitation PDFs",
     "[pdf pool] Saving mixed excitation ...",
     "[quantization]>>> Compressing mixed excitation ..."},
    {kModelLogF0, "hmm: Failed to load mixed F0 PDFs", "[pdf pool] Saving F0s ...",
     "[quantization]>>> Compressing F0 ..."},
    {kModelSupraSegmental, "hmm: Failed to load supra-segmental PDFs",
     "[pdf pool] Saving supra-segmental ...", "[quantization]>>> Compressing supra-segmental ..."},
};

PackedForm FormOf(DensityStorage storage) {
  switch (storage) {
    case DensityStorage::kQuantized16:
      return PackedForm::kCodes16;
    case DensityStorage::kQuantized8:
      return PackedForm::kCodes8;
    default:
      return PackedForm::kPairs;
  }
}

int DimensionOf(const DensityStream* stream) { return stream ? stream->dimension() : 0; }

}  // namespace

std::unique_ptr<DensityStream> PdfPools::MakeStream(ModelType type) const {
  if (storage_ != DensityStorage::kStandard) {
    return MakePackedStream(FormOf(storage_), type == kModelLogF0);
  }
  if (type == kModelLogF0) return std::make_unique<MsdPdfPool>(f0_gtd_);
  return std::make_unique<StandardPdfPool>(type == kModelDuration);
}

void PdfPools::Assign(ModelType type, std::unique_ptr<DensityStream> stream) {
  streams_[type] = std::move(stream);
  UpdateHeader();
}

void PdfPools::UpdateHeader() {
  num_f0_streams_ = f0_gtd_ ? 1 : DimensionOf(streams_[kModelLogF0].get());
}

bool PdfPools::Load(tts::FileResource& file, bool has_excitation, bool has_supra_segmental,
                    bool f0_gtd) {
  f0_gtd_ = f0_gtd;
  int32_t states;
  // Any count from 0 on is taken; a negative or unreadable one fails without a message of its
  // own, the voice reporting the failed load.
  if (!ReadNumber(file, &states) || states < 0) return false;
  // Every stream stores something per state, so a file holds at most one state in two bytes. A
  // damaged count beyond that is refused before the streams size their tables by it.
  if (!Fits(file, states, 2)) {
    FENRA_LOG_ERROR("hmm: %d states do not fit in the file", states);
    return false;
  }
  num_states_ = states;
  for (const StreamRow& row : kStreams) {
    streams_[row.type].reset();
    if ((row.type == kModelExcitation && !has_excitation) ||
        (row.type == kModelSupraSegmental && !has_supra_segmental)) {
      continue;
    }
    auto stream = MakeStream(row.type);
    if (!stream->Load(file, row.type == kModelSupraSegmental ? 1 : states)) {
      FENRA_LOG_ERROR("%s", row.load_error);
      return false;
    }
    streams_[row.type] = std::move(stream);
  }
  UpdateHeader();
  return true;
}

bool PdfPools::Save(tts::FileResource& file, bool has_excitation, bool has_supra_segmental) const {
  if (!WriteNumber<int32_t>(file, num_states_)) return false;
  for (const StreamRow& row : kStreams) {
    if ((row.type == kModelExcitation && !has_excitation) ||
        (row.type == kModelSupraSegmental && !has_supra_segmental)) {
      continue;
    }
    const DensityStream* stream = streams_[row.type].get();
    // A stream the flags ask for but these pools lack fails the save as a failed write does:
    // written without it, the file would not load with the same flags.
    if (stream == nullptr) return false;
    FENRA_LOG_INFO("%s", row.saving);
    if (!stream->Save(file)) return false;
  }
  return true;
}

bool PdfPools::Equals(const PdfPools& other, float tolerance) const {
  const struct {
    int mine, theirs;
    const char* message;
  } header[] = {
      {num_states_, other.num_states_, "Different number of states: (this %d) vs (other %d)"},
      {DimensionOf(stream(kModelSpectrum)), DimensionOf(other.stream(kModelSpectrum)),
       "Different mcp dimension: (this %d) vs (other %d)"},
      {DimensionOf(stream(kModelExcitation)), DimensionOf(other.stream(kModelExcitation)),
       "Different me dimensions: (this %d) vs (other %d)"},
      {num_f0_streams_, other.num_f0_streams_,
       "Different number of F0 streams: (this %d) vs (other %d)"},
  };
  for (const auto& field : header) {
    if (field.mine != field.theirs) {
      char text[128];
      std::snprintf(text, sizeof text, field.message, field.mine, field.theirs);
      FENRA_LOG_ERROR("%s", text);
      return false;
    }
  }
  const struct {
    ModelType type;
    const char* comparing;
    const char* differs;
  } compared[] = {
      {kModelDuration, "Comparing durations ...", "Durations differ"},
      {kModelSpectrum, "Comparing spectrum ...", "Spectrum differs"},
      {kModelExcitation, "Comparing mixed excitation ...", "Mixed excitation differs"},
      {kModelLogF0, "Comparing F0 ...", "F0 differs"},
  };
  for (const auto& row : compared) {
    FENRA_LOG_INFO("%s", row.comparing);
    const DensityStream* mine = stream(row.type);
    const DensityStream* theirs = other.stream(row.type);
    const bool equal = (mine == nullptr && theirs == nullptr) ||
                       (mine != nullptr && theirs != nullptr && mine->Equals(*theirs, tolerance));
    if (!equal) {
      FENRA_LOG_ERROR("%s", row.differs);
      return false;
    }
  }
  return true;
}

bool PdfPools::ConvertFrom(const PdfPools& standard) {
  // A pool converted from itself stays as it is. The loop below frees each stream before it
  // reads the source's, which here would be the stream just freed.
  if (&standard == this) {
    for (const int index : {0, 1, 2, 4, 3}) {
      if (stream(kStreams[index].type) != nullptr)
        FENRA_LOG_DEBUG("%s", kStreams[index].converting);
    }
    return true;
  }
  num_states_ = standard.num_states_;
  f0_gtd_ = standard.f0_gtd_;
  // Converted in the pool's own order, which puts F0 last (the file puts it before the
  // supra-segmental stream).
  for (const int index : {0, 1, 2, 4, 3}) {
    const StreamRow& row = kStreams[index];
    const DensityStream* source = standard.stream(row.type);
    streams_[row.type].reset();
    if (source == nullptr) continue;
    FENRA_LOG_DEBUG("%s", row.converting);
    if (storage_ == DensityStorage::kStandard) {
      if (const auto* f0 = dynamic_cast<const MsdPdfPool*>(source)) {
        streams_[row.type] = std::make_unique<MsdPdfPool>(*f0);
      } else if (const auto* plain = dynamic_cast<const StandardPdfPool*>(source)) {
        streams_[row.type] = std::make_unique<StandardPdfPool>(*plain);
      } else {
        // Only a standard pool's streams can be copied as they are; a packed one is refused
        // rather than read as the wrong kind.
        FENRA_LOG_ERROR("Densities convert only from standard pools");
        return false;
      }
      continue;
    }
    auto packed = MakePackedStream(FormOf(storage_), row.type == kModelLogF0);
    if (!packed->ConvertFrom(*source)) return false;
    streams_[row.type] = std::move(packed);
  }
  UpdateHeader();
  return true;
}

}  // namespace speech::fenra::hmm
