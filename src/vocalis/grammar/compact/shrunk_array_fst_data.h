// The packed store of compact grammars: the elements of a compactor kept as five bit-packed
// arrays, one of state offsets and one for each field of an element, each packed into as few bits
// as its values allow. A file holds the five arrays in that order (states, input labels, output
// labels, weights, next states), each as an int64 byte size, the two header words of the array
// and its data words, with padding to 16 bytes before each part when the file is aligned.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/fst/compact/compact_store.h"
#include "vocalis/storage/region/shrunk_array_region.h"

namespace speech {

using nlp_fst::FstHeader;
using nlp_fst::FstReadOptions;
using nlp_fst::FstWriteOptions;

// `Element` is a LowOrderElement. StateOffset(s) is the index of state s's first element and
// ElementAt(i) the element at index i. The store also answers CompactFst under the names that
// DefaultCompactStore uses: States(s), a Cursor's Compacts(i), and NumCompacts() for the count.
template <class Element>
class ShrunkArrayFstData {
  using StateId = nlp_fst::StateId;
  enum Region { kStates, kInputLabels, kOutputLabels, kWeights, kNextStates, kNumRegions };

 public:
  // Decodes elements for one iterator. It reads through the store's readers, which all threads
  // share, but remembers where it stands in each array, which makes reading a state's elements in
  // order cheaper.
  class Cursor {
   public:
    explicit Cursor(const ShrunkArrayFstData& store) : readers_(store.readers_) {}
    Element Compacts(size_t i) {
      Element element;
      std::memset(&element, 0, sizeof element);
      const auto index = static_cast<uint32_t>(i);
      element.ilabel = static_cast<decltype(element.ilabel)>(Get(kInputLabels, index));
      element.olabel = static_cast<decltype(element.olabel)>(Get(kOutputLabels, index));
      element.weight = static_cast<uint16_t>(Get(kWeights, index));
      element.nextstate = static_cast<uint32_t>(Get(kNextStates, index));
      return element;
    }

   private:
    uint64_t Get(Region region, uint32_t index) {
      return readers_[region].Get(index, &scans_[region - kInputLabels]);
    }

    const std::array<ShrunkArray::Reader, kNumRegions>& readers_;
    std::array<ShrunkArray::Reader::Scan, kNumRegions - kInputLabels> scans_;
  };

  // Packs the elements that `compactor` makes of `fst`. On failure the store has no states and is
  // in Error().
  template <class Compactor>
  ShrunkArrayFstData(const nlp_fst::Fst<nlp_fst::StdArc>& fst, const Compactor& compactor) {
    const nlp_fst::DefaultCompactStore<Element, uint32_t> plain(fst, compactor);
    if (plain.Error()) {
      FST_ERROR() << "ShrunkArrayFstData: failed to construct compact data";
      error_ = true;
    }
    start_ = plain.Start();
    num_states_ = plain.NumStates();
    num_arcs_ = plain.NumArcs();
    num_elements_ = plain.NumCompacts();
    std::vector<uint32_t> offsets(static_cast<size_t>(num_states_) + 1);
    for (StateId s = 0; s <= num_states_; ++s) offsets[s] = static_cast<uint32_t>(plain.States(s));
    std::vector<decltype(Element::ilabel)> ilabels(num_elements_);
    std::vector<decltype(Element::olabel)> olabels(num_elements_);
    std::vector<uint16_t> weights(num_elements_);
    std::vector<uint32_t> nextstates(num_elements_);
    for (size_t i = 0; i < num_elements_; ++i) {
      const Element& element = plain.Compacts(i);
      ilabels[i] = element.ilabel;
      olabels[i] = element.olabel;
      weights[i] = element.weight;
      nextstates[i] = element.nextstate;
    }
    Pack(kStates, offsets);
    Pack(kInputLabels, ilabels);
    Pack(kOutputLabels, olabels);
    Pack(kWeights, weights);
    Pack(kNextStates, nextstates);
    InitReaders();
  }

  // The header has valid counts. Logs and returns null if a region is damaged, or holds fewer
  // values than the header's counts need.
  template <class Compactor>
  static std::unique_ptr<ShrunkArrayFstData> Read(std::istream& stream,
                                                  const FstReadOptions& options,
                                                  const FstHeader& header, const Compactor&) {
    std::unique_ptr<ShrunkArrayFstData> store(new ShrunkArrayFstData);
    store->start_ = static_cast<StateId>(header.start);
    store->num_states_ = static_cast<StateId>(header.numstates);
    store->num_arcs_ = static_cast<size_t>(header.numarcs);
    static constexpr const char* kFailures[kNumRegions] = {
        "Read: Failed to read states", "Read: Failed to read ilabels",
        "Read: Failed to read olabels", "Read: Failed to read weights",
        "Read: Failed to read next states"};
    for (int region = kStates; region < kNumRegions; ++region) {
      const uint64_t count =
          region == kStates ? static_cast<uint64_t>(store->num_states_) + 1 : store->num_elements_;
      if (!store->ReadRegion(stream, options, header, static_cast<Region>(region), count)) {
        LOG(ERROR) << kFailures[region];
        return nullptr;
      }
      if (region == kStates) store->num_elements_ = store->StateOffset(store->num_states_);
    }
    return store;
  }

  bool Write(std::ostream& stream, const FstWriteOptions& options) const {
    for (const ShrunkArrayRegion& region : regions_) {
      if (!WriteRegion(stream, options, region)) return false;
    }
    if (stream.flush()) return true;
    LOG(ERROR) << "Write: Write failed: " << options.source;
    return false;
  }

  // The last part of the names of the transducer types built on this store.
  static const std::string& TypeName() {
    static const auto* const name = new std::string("shrunk_array");
    return *name;
  }
  static std::string Type() { return TypeName(); }
  bool Error() const { return error_; }
  StateId Start() const { return start_; }
  StateId NumStates() const { return num_states_; }
  size_t NumArcs() const { return num_arcs_; }
  size_t NumCompacts() const { return num_elements_; }

  // The index of the first element of `s`, for `s` from 0 to NumStates();
  // StateOffset(NumStates()) is NumCompacts(). Any number of threads may ask.
  uint64_t StateOffset(StateId s) const {
    return readers_[kStates].GetUncached(static_cast<uint32_t>(s));
  }

  // Element `i`, below NumCompacts(). Any number of threads may ask; an iterator reading a
  // state's elements in order goes faster through a Cursor.
  Element ElementAt(size_t i) const { return Cursor(*this).Compacts(i); }

  // StateOffset under the name that CompactFst asks for.
  uint64_t States(StateId s) const { return StateOffset(s); }

 private:
  ShrunkArrayFstData() = default;

  template <class T>
  void Pack(Region region, const std::vector<T>& values) {
    ShrunkArray array;
    ShrunkArray::Build(&array, values.data(), static_cast<int64_t>(values.size()));
    regions_[region] = ShrunkArrayRegion(std::move(array));
  }

  void InitReaders() {
    for (int region = kStates; region < kNumRegions; ++region) {
      regions_[region].InitReader(&readers_[region]);
    }
  }

  static bool Align(std::istream& stream, const FstReadOptions& options) {
    if (nlp_fst::AlignInput(stream)) return true;
    LOG(ERROR) << "Read: Alignment failed: " << options.source;
    return false;
  }

  // Reads one region, which must hold `count` values.
  bool ReadRegion(std::istream& stream, const FstReadOptions& options, const FstHeader& header,
                  Region region, uint64_t count) {
    const bool aligned = header.flags & FstHeader::kIsAligned;
    int64_t size = 0;
    if (aligned && !Align(stream, options)) return false;
    // A store always writes whole words; a negative or partial size would size the mapping wrongly.
    if (!nlp_fst::ReadValue(stream, &size) || size < 0 || size % 8 != 0) {
      LOG(ERROR) << "Read: Failed to read size of region: " << options.source;
      return false;
    }
    ShrunkArray::Header array_header = {};
    if (aligned && !Align(stream, options)) return false;
    // A header cut short leaves the stream failed: the alignment after it reports that, and an
    // unaligned file reports it as a failed read of the words.
    const bool header_read = nlp_fst::ReadValue(stream, &array_header[0]) &&
                             nlp_fst::ReadValue(stream, &array_header[1]);
    if (aligned && !Align(stream, options)) return false;
    if (!header_read) {
      LOG(ERROR) << "Read: Read failed: " << options.source;
      return false;
    }
    const bool memorymap = options.mode == FstReadOptions::MAP;
    std::unique_ptr<nlp_fst::MappedFile> words =
        nlp_fst::MappedFile::Map(stream, memorymap, options.source, static_cast<uint64_t>(size));
    if (!words || !stream) {
      LOG(ERROR) << "Read: Read failed: " << options.source;
      return false;
    }
    regions_[region] = ShrunkArrayRegion(array_header, std::move(words), size / 8);
    ShrunkArray::Reader& reader = readers_[region];
    if (!regions_[region].InitReader(&reader) || !reader.Holds(count)) {
      LOG(ERROR) << "Read: Region too short for its count: " << options.source;
      return false;
    }
    return true;
  }

  static bool WriteRegion(std::ostream& stream, const FstWriteOptions& options,
                          const ShrunkArrayRegion& region) {
    const auto align = [&] {
      if (!options.align || nlp_fst::AlignOutput(stream)) return true;
      LOG(ERROR) << "Write: Alignment failed: " << options.source;
      return false;
    };
    if (!align()) return false;
    nlp_fst::WriteValue<int64_t>(stream, static_cast<int64_t>(8 * region.num_words()));
    if (!align()) return false;
    nlp_fst::WriteValue(stream, region.header()[0]);
    nlp_fst::WriteValue(stream, region.header()[1]);
    if (!align()) return false;
    stream.write(static_cast<const char*>(region.words()),
                 static_cast<std::streamsize>(8 * region.num_words()));
    return true;
  }

  std::array<ShrunkArrayRegion, kNumRegions> regions_;
  // Pointed at the regions. Only their const members are used, so threads may share them.
  std::array<ShrunkArray::Reader, kNumRegions> readers_;
  StateId start_ = nlp_fst::kNoStateId;
  StateId num_states_ = 0;
  size_t num_arcs_ = 0;
  size_t num_elements_ = 0;
  bool error_ = false;
};

}  // namespace speech
