#include "pictor/face_toolkit/egc/compact_cue_arrs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr uint32_t kExportVersion = 100;
constexpr int32_t kMaxAbsBits = 14;
constexpr int32_t kMaxPhsBits = 16;

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float floatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A magnitude in fixed point; a normalised magnitude of 1 does not fit the array scale of the
// single-jet form, and must not wrap to a negative number.
int16_t fixedMagnitude(float magnitude, float scale) {
  const long units = std::lrintf(magnitude * scale);
  return static_cast<int16_t>(std::clamp<long>(units, INT16_MIN, INT16_MAX));
}

const char* const kCompactImport =
    "int32 egc_APhCompactCueArr::importArr( const uint32* arrA, int32 arrSizeA )";
const char* const kReducedImport =
    "int32 egc_APhReducedCueArr::importArr( const uint32* arrA, int32 arrSizeA )";

[[noreturn]] void importError(const char* signature, const char* reason) {
  throw ert_Error("%s:\n%s\n", signature, reason);
}

// The checks that both imports start with; returns word 0. A buffer shorter than the header
// its format needs is refused like one shorter than word 0, before the header is read past it.
int32_t checkExportHead(const uint32_t* words, int32_t size, int32_t headerWords,
                        const char* signature) {
  if (!words || size < 3) importError(signature, "Buffer too small");
  if (words[0] > static_cast<uint32_t>(size)) importError(signature, "Buffer too small");
  if (size < headerWords) importError(signature, "Buffer too small");
  return static_cast<int32_t>(words[0]);
}

void checkVersion(const uint32_t* words, const char* signature) {
  if (words[2] > kExportVersion) importError(signature, "Version mismatch");
}

[[noreturn]] void idMismatch(uint32_t id, const char* signature) {
  const char* name = ebs_validClassId(id) ? ebs_classIdOf(id).name() : ebs_NoClass.name();
  throw ert_Error("%s:\nObject id mismatch (detected id is of object %s)\n", signature, name);
}

// What a reduced export's header says, checked against its length.
struct ReducedExport {
  int32_t absBits;
  int32_t phsBits;
  int32_t levels;
  int32_t directions;
  egc_CompactHeader header;
  int32_t cues;
  int32_t dataWords;

  static ReducedExport read(const uint32_t* words, int32_t size, const char* signature) {
    ReducedExport e;
    e.absBits = static_cast<int16_t>(words[3] & 0xFFFF);
    e.phsBits = static_cast<int16_t>(words[3] >> 16);
    e.levels = static_cast<int16_t>(words[4] & 0xFFFF);
    e.directions = static_cast<int16_t>(words[4] >> 16);
    e.header.levels = e.levels;
    e.header.directions = e.directions;
    e.header.maximum = floatOf(words[5]);
    e.header.factor = floatOf(words[6]);
    e.header.sigma = floatOf(words[7]);
    e.header.precision = floatOf(words[8]);
    e.cues = static_cast<int32_t>(words[9]);
    e.dataWords = static_cast<int32_t>(words[10]);
    // Besides the data count, the counts and bit widths are checked: the decoder shifts by the
    // widths and reads as many entries as the counts give.
    const bool sane = e.levels >= 0 && e.directions >= 0 && e.cues >= 0 && e.dataWords >= 0 &&
                      e.absBits >= 1 && e.absBits <= kMaxAbsBits && e.phsBits >= 1 &&
                      e.phsBits <= kMaxPhsBits &&
                      int64_t{e.dataWords} + egc_APhReducedCueArr::kHeaderWords <= size;
    if (!sane) importError(signature, "Data corrupt");
    return e;
  }

  int64_t entries() const { return int64_t{cues} * levels * directions; }
};

}  // namespace

egc_CompactHeader egc_CompactHeader::of(const egc_GaborParam& gaborParam) {
  egc_CompactHeader header;
  header.levels = gaborParam.levels();
  header.directions = gaborParam.directions();
  header.maximum = gaborParam.maximum();
  header.factor = gaborParam.factor();
  header.sigma = gaborParam.sigma();
  header.precision = gaborParam.precision();
  const int32_t n = gaborParam.size();
  if (int64_t{header.levels} * header.directions == n) return header;
  header = egc_CompactHeader();
  // An empty bank has no first wave vector to read the header from; it stands for no jets.
  if (n == 0) return header;
  const ets_Float2DVecArr& k = gaborParam.kArr();
  int32_t directions = 1;
  while (directions < n && k[directions].y != 0) ++directions;
  header.directions = directions;
  header.levels = n / directions;
  header.maximum = k[0].x;
  // A single level has no ratio between levels, and a first wave vector without x component
  // would give an infinite or NaN factor, and a NaN header never matches itself in the relator.
  header.factor = directions < n && header.maximum != 0 ? k[directions].x / header.maximum : 1;
  header.sigma = gaborParam.sigmaArr()[0];
  header.precision = gaborParam.precisionArr()[0];
  return header;
}

// --- egc_APhCompactCueArr

EBS_DEFINE_VALUE_CLASS(egc_APhCompactCueArr);

void egc_APhCompactCueArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("block size = ", &Self::blockSizeE);
  s.field("cues =       ", &Self::cuesE);
  s.field("levels =     ", &Self::levelsE);
  s.field("directions = ", &Self::directionsE);
  s.field("maximum =    ", &Self::maximumE);
  s.field("factor =     ", &Self::factorE);
  s.field("sigma =      ", &Self::sigmaE);
  s.field("precision =  ", &Self::precisionE);
  s.field("data =       ", &Self::dataE);
  s.afterRead([](Self& self) {
    self.checkData("esm_InStream& egc_APhCompactCueArr::read( esm_InStream& inA )");
  });
  s.assignFrom<egc_APhHomCueArr>([](Self& self, const egc_APhHomCueArr& jets) { self = jets; });
  s.assignFrom<egc_APhReducedCueArr>(
      [](Self& self, const egc_APhReducedCueArr& reduced) { self = reduced; });
}

// The relator and the export read 2 * block size * cues values.
void egc_APhCompactCueArr::checkData(const char* signature) const {
  const bool consistent = blockSizeE >= 0 && cuesE >= 0 && levelsE >= 0 && directionsE >= 0 &&
                          int64_t{levelsE} * directionsE == blockSizeE &&
                          dataE.size() == 2 * int64_t{blockSizeE} * cuesE;
  if (!consistent) {
    throw ert_Error("%s:\n%i jets of %i x %i entries in a block of %i, but %i values", signature,
                    cuesE, levelsE, directionsE, blockSizeE, dataE.size());
  }
}

egc_CompactHeader egc_APhCompactCueArr::header() const {
  return {levelsE, directionsE, maximumE, factorE, sigmaE, precisionE};
}

void egc_APhCompactCueArr::setHeader(const egc_CompactHeader& header, int32_t cues) {
  levelsE = header.levels;
  directionsE = header.directions;
  maximumE = header.maximum;
  factorE = header.factor;
  sigmaE = header.sigma;
  precisionE = header.precision;
  blockSizeE = ert_sizeProduct(levelsE, directionsE);
  cuesE = cues;
  dataE.sizeForOverwrite(ert_sizeProduct(2 * int64_t{blockSizeE}, cues));
}

void egc_APhCompactCueArr::init(int32_t cues, const egc_GaborParam& gaborParam) {
  setHeader(egc_CompactHeader::of(gaborParam), cues);
}

void egc_APhCompactCueArr::cue(int32_t index, const evc_Cue& jet) {
  constexpr const char* kSignature =
      "void egc_APhCompactCueArr::cue( int32 indexA, const evc_Cue& cueA ) const";
  const auto* phaseJet = ebs_cast<egc_APhCue>(&jet);
  if (!phaseJet) throw ert_Error("%s:\ncueA (%s) must be egc_APhCue", kSignature, jet.className());
  workingE = *phaseJet;
  workingE.normalize();
  if (workingE.size() != blockSizeE) {
    throw ert_Error("%s:\ncueA (%s) has incorrect gabor parameter", kSignature, jet.className());
  }
  if (index < 0 || index >= cuesE) {
    throw ert_Error("%s:\nindexA (%i) is out of range [ 0, %i ]", kSignature, index, cuesE - 1);
  }
  int16_t* values = dataE.data() + 2 * int64_t{index} * blockSizeE;
  for (int32_t e = 0; e < blockSizeE; ++e) {
    values[2 * e] = fixedMagnitude(workingE[e].abs, kJetScale);
    values[2 * e + 1] = workingE[e].phase.angle;
  }
}

const evc_Cue& egc_APhCompactCueArr::cue(int32_t) const {
  throw ert_NotImplementedError(
      "const evc_Cue& egc_APhCompactCueArr::cue( int32 indexA ) const:\nFunction is not "
      "implemented");
}

egc_APhCompactCueArr& egc_APhCompactCueArr::operator=(const egc_APhHomCueArr& jets) {
  egc_APhCompactCueArr converted;
  converted.init(jets.size(), jets.gaborParam());
  // A bank given entry by entry whose size is no multiple of its directions gets a smaller block
  // than its jets: storing them would silently drop their last entries.
  if (jets.jetLength() != converted.blockSizeE) {
    throw ert_Error(
        "egc_APhCompactCueArr& egc_APhCompactCueArr::operator=( const egc_APhHomCueArr& ):\n"
        "jets of %i entries for a block of %i",
        jets.jetLength(), converted.blockSizeE);
  }
  egc_APhCue jet;
  for (int32_t j = 0; j < jets.size(); ++j) {
    jet = jets.jet(j);
    jet.normalize();
    int16_t* values = converted.dataE.data() + 2 * int64_t{j} * converted.blockSizeE;
    for (int32_t e = 0; e < converted.blockSizeE; ++e) {
      values[2 * e] = fixedMagnitude(jet[e].abs, kArrayScale);
      values[2 * e + 1] = jet[e].phase.angle;
    }
  }
  return *this = std::move(converted);
}

egc_APhCompactCueArr& egc_APhCompactCueArr::operator=(const egc_APhReducedCueArr& reduced) {
  egc_APhCompactCueArr decoded;
  decoded.setHeader(reduced.header(), reduced.size());
  reduced.extractCues(decoded.dataE.data(), decoded.dataE.size());
  return *this = std::move(decoded);
}

int32_t egc_APhCompactCueArr::exportSize() const { return kHeaderWords + dataE.size() / 2; }

int32_t egc_APhCompactCueArr::exportArr(uint32_t* words, int32_t size) const {
  const int32_t total = exportSize();
  if (!words || total > size) {
    throw ert_Error(
        "int32 egc_APhCompactCueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too "
        "small");
  }
  const uint32_t head[kHeaderWords] = {static_cast<uint32_t>(total),
                                       staticClassId().id(),
                                       kExportVersion,
                                       static_cast<uint32_t>(blockSizeE),
                                       static_cast<uint32_t>(cuesE),
                                       static_cast<uint32_t>(levelsE),
                                       static_cast<uint32_t>(directionsE),
                                       bitsOf(maximumE),
                                       bitsOf(factorE),
                                       bitsOf(sigmaE),
                                       bitsOf(precisionE),
                                       static_cast<uint32_t>(dataE.size())};
  std::copy(head, head + kHeaderWords, words);
  for (int32_t i = 0; i < dataE.size() / 2; ++i) {
    words[kHeaderWords + i] = static_cast<uint16_t>(dataE[2 * i]) |
                              static_cast<uint32_t>(static_cast<uint16_t>(dataE[2 * i + 1])) << 16;
  }
  return total;
}

int32_t egc_APhCompactCueArr::importArr(const uint32_t* words, int32_t size) {
  const int32_t total = checkExportHead(words, size, kHeaderWords - 1, kCompactImport);
  const uint32_t id = words[1];
  if (id != staticClassId().id() && id != egc_APhReducedCueArr::staticClassId().id()) {
    idMismatch(id, kCompactImport);
  }
  checkVersion(words, kCompactImport);
  egc_APhCompactCueArr imported;
  if (id == egc_APhReducedCueArr::staticClassId().id()) {
    const ReducedExport e = ReducedExport::read(words, size, kCompactImport);
    imported.setHeader(e.header, e.cues);
    egc_APhReducedCueArr_extractCues(words + egc_APhReducedCueArr::kHeaderWords, e.dataWords,
                                     imported.dataE.size() / 2, e.absBits, e.phsBits,
                                     imported.dataE.data(), imported.dataE.size());
  } else {
    if (size < kHeaderWords) importError(kCompactImport, "Buffer too small");
    const auto blockSize = static_cast<int32_t>(words[3]);
    const auto cues = static_cast<int32_t>(words[4]);
    const egc_CompactHeader header{static_cast<int32_t>(words[5]),
                                   static_cast<int32_t>(words[6]),
                                   floatOf(words[7]),
                                   floatOf(words[8]),
                                   floatOf(words[9]),
                                   floatOf(words[10])};
    const auto values = static_cast<int64_t>(words[11]);
    // Besides the data count, the header must agree with it: the relator and the export read
    // 2 * block size * cues values.
    const bool sane = blockSize >= 0 && cues >= 0 && header.levels >= 0 && header.directions >= 0 &&
                      int64_t{header.levels} * header.directions == blockSize &&
                      values == 2 * int64_t{blockSize} * cues && values / 2 + kHeaderWords <= size;
    if (!sane) importError(kCompactImport, "Data corrupt");
    imported.setHeader(header, cues);
    for (int64_t i = 0; i < values / 2; ++i) {
      const uint32_t word = words[kHeaderWords + i];
      imported.dataE[2 * i] = static_cast<int16_t>(word & 0xFFFF);
      imported.dataE[2 * i + 1] = static_cast<int16_t>(word >> 16);
    }
  }
  *this = std::move(imported);
  return total;
}

// --- egc_APhReducedCueArr

EBS_DEFINE_VALUE_CLASS(egc_APhReducedCueArr);

void egc_APhReducedCueArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("abs bits =   ", &Self::absBitsE);
  s.field("phs bits =   ", &Self::phsBitsE);
  s.field("levels =     ", &Self::levelsE);
  s.field("directions = ", &Self::directionsE);
  s.field("maximum =    ", &Self::maximumE);
  s.field("factor =     ", &Self::factorE);
  s.field("sigma =      ", &Self::sigmaE);
  s.field("cues =       ", &Self::cuesE);
  s.field("precision =  ", &Self::precisionE);
  s.field("data =       ", &Self::dataE);
  s.afterRead([](Self& self) {
    if (self.levelsE < 0 || self.directionsE < 0 || self.cuesE < 0) {
      throw ert_Error(
          "esm_InStream& egc_APhReducedCueArr::read( esm_InStream& inA ):\n%i jets of %i x %i "
          "entries",
          self.cuesE, self.levelsE, self.directionsE);
    }
  });
  s.assignFrom<egc_APhCompactCueArr>(
      [](Self& self, const egc_APhCompactCueArr& compact) { self = compact; });
  s.assignFrom<egc_APhHomCueArr>([](Self& self, const egc_APhHomCueArr& jets) { self = jets; });
}

egc_CompactHeader egc_APhReducedCueArr::header() const {
  return {levelsE, directionsE, maximumE, factorE, sigmaE, precisionE};
}

int32_t egc_APhReducedCueArr::entryCount() const {
  return ert_sizeProduct(ert_sizeProduct(cuesE, levelsE), directionsE);
}

const evc_Cue& egc_APhReducedCueArr::cue(int32_t) const {
  throw ert_NotImplementedError(
      "const evc_Cue& egc_APhReducedCueArr::cue( int32 indexA ) const:\nFunction is not "
      "implemented");
}

egc_APhReducedCueArr& egc_APhReducedCueArr::operator=(const egc_APhCompactCueArr& compact) {
  constexpr const char* kSignature =
      "egc_APhReducedCueArr& egc_APhReducedCueArr::operator=( const egc_APhCompactCueArr& "
      "aphCompactCueArrA )";
  const int32_t a = absBitsE;
  const int32_t p = phsBitsE;
  if (a < 1 || a > kMaxAbsBits) {
    throw ert_Error("%s:\nabsBitsE = '%i' is out of allowed range [1,14]", kSignature, a);
  }
  if (p < 1 || p > kMaxPhsBits) {
    throw ert_Error("%s:\nphsBitsE = '%i' is out of allowed range [1,16]", kSignature, p);
  }
  const egc_CompactHeader header = compact.header();
  // The reduced header holds levels and directions in 16 bits; larger ones would wrap.
  if (header.levels > INT16_MAX || header.directions > INT16_MAX) {
    throw ert_Error("%s:\n%i levels of %i directions do not fit", kSignature, header.levels,
                    header.directions);
  }
  const int32_t entries = compact.data().size() / 2;
  const int64_t bits = int64_t{entries} * (a + p);
  ebs_IntArr words;
  words.size(static_cast<int32_t>((bits + 31) / 32));
  std::fill(words.begin(), words.end(), 0);
  const uint32_t absMask = (1u << a) - 1;
  const uint32_t phsMask = (1u << p) - 1;
  auto* stream = reinterpret_cast<uint32_t*>(words.data());
  for (int32_t k = 0; k < entries; ++k) {
    int32_t m = compact.data()[2 * k];
    int32_t q = compact.data()[2 * k + 1];
    if (a < kMaxAbsBits) m = ((m >> (kMaxAbsBits - 1 - a)) + 1) >> 1;
    if (p < kMaxPhsBits) q = ((q >> (kMaxPhsBits - 1 - p)) + 1) >> 1;
    // A magnitude that rounds up past the field keeps its largest value instead of wrapping to 0.
    m = std::clamp<int32_t>(m, 0, static_cast<int32_t>(absMask));
    const uint64_t code =
        (static_cast<uint64_t>(static_cast<uint32_t>(q) & phsMask) << a) | static_cast<uint32_t>(m);
    const int64_t bit = int64_t{k} * (a + p);
    const int64_t word = bit / 32;
    const int32_t shift = static_cast<int32_t>(bit % 32);
    stream[word] |= static_cast<uint32_t>(code << shift);
    if (shift + a + p > 32) stream[word + 1] |= static_cast<uint32_t>(code >> (32 - shift));
  }
  levelsE = static_cast<int16_t>(header.levels);
  directionsE = static_cast<int16_t>(header.directions);
  maximumE = header.maximum;
  factorE = header.factor;
  sigmaE = header.sigma;
  precisionE = header.precision;
  cuesE = compact.size();
  dataE = std::move(words);
  return *this;
}

egc_APhReducedCueArr& egc_APhReducedCueArr::operator=(const egc_APhHomCueArr& jets) {
  egc_APhCompactCueArr compact;
  compact = jets;
  return *this = compact;
}

void egc_APhReducedCueArr::extractCues(int16_t* values, int32_t size) const {
  const int32_t required = 2 * entryCount();
  if (size < required) {
    throw ert_Error(
        "void egc_APhReducedCueArr::extractCues( int16* arrA, int32 arrSizrA ) const:\narrSizeA %i "
        "is too small (%i required)\n",
        size, required);
  }
  egc_APhReducedCueArr_extractCues(reinterpret_cast<const uint32_t*>(dataE.data()), dataE.size(),
                                   entryCount(), absBitsE, phsBitsE, values, size);
}

void egc_APhReducedCueArr_extractCues(const uint32_t* words, int32_t wordCount, int32_t entries,
                                      int32_t absBits, int32_t phsBits, int16_t* values,
                                      int32_t size) {
  if (size < 2 * int64_t{entries}) {
    throw ert_Error(
        "void egc_APhReducedCueArr_extractCues():\ndstArrSizeA %i is too small (%i required)\n",
        size, 2 * entries);
  }
  // The codes are shifted by the widths, which must fit the 14- and 16-bit fields.
  if (absBits < 1 || absBits > kMaxAbsBits || phsBits < 1 || phsBits > kMaxPhsBits) {
    throw ert_Error(
        "void egc_APhReducedCueArr_extractCues():\n%i abs bits and %i phs bits are out of range",
        absBits, phsBits);
  }
  const int32_t width = absBits + phsBits;
  const uint64_t codeMask = (uint64_t{1} << width) - 1;
  const auto wordAt = [&](int64_t i) -> uint64_t { return i < wordCount ? words[i] : 0; };
  for (int32_t k = 0; k < entries; ++k) {
    const int64_t bit = int64_t{k} * width;
    const int64_t word = bit / 32;
    const auto shift = static_cast<int32_t>(bit % 32);
    const uint64_t code = ((wordAt(word) | wordAt(word + 1) << 32) >> shift) & codeMask;
    const auto m = static_cast<uint32_t>(code & ((1u << absBits) - 1));
    const auto q = static_cast<uint32_t>(code >> absBits);
    values[2 * k] = static_cast<int16_t>(m << (kMaxAbsBits - absBits));
    values[2 * k + 1] = static_cast<int16_t>(q << (kMaxPhsBits - phsBits));
  }
}

int32_t egc_APhReducedCueArr::exportSize() const { return kHeaderWords + dataE.size(); }

int32_t egc_APhReducedCueArr::exportArr(uint32_t* words, int32_t size) const {
  const int32_t total = exportSize();
  if (!words || total > size) {
    throw ert_Error(
        "int32 egc_APhReducedCueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too "
        "small");
  }
  const uint32_t head[kHeaderWords] = {
      static_cast<uint32_t>(total),
      staticClassId().id(),
      kExportVersion,
      static_cast<uint16_t>(absBitsE) | static_cast<uint32_t>(static_cast<uint16_t>(phsBitsE))
                                            << 16,
      static_cast<uint16_t>(levelsE) | static_cast<uint32_t>(static_cast<uint16_t>(directionsE))
                                           << 16,
      bitsOf(maximumE),
      bitsOf(factorE),
      bitsOf(sigmaE),
      bitsOf(precisionE),
      static_cast<uint32_t>(cuesE),
      static_cast<uint32_t>(dataE.size())};
  std::copy(head, head + kHeaderWords, words);
  for (int32_t i = 0; i < dataE.size(); ++i)
    words[kHeaderWords + i] = static_cast<uint32_t>(dataE[i]);
  return total;
}

int32_t egc_APhReducedCueArr::importArr(const uint32_t* words, int32_t size) {
  const int32_t total = checkExportHead(words, size, kHeaderWords, kReducedImport);
  if (words[1] != staticClassId().id()) idMismatch(words[1], kReducedImport);
  checkVersion(words, kReducedImport);
  const ReducedExport e = ReducedExport::read(words, size, kReducedImport);
  egc_APhReducedCueArr imported;
  imported.absBitsE = static_cast<int16_t>(e.absBits);
  imported.phsBitsE = static_cast<int16_t>(e.phsBits);
  imported.levelsE = static_cast<int16_t>(e.levels);
  imported.directionsE = static_cast<int16_t>(e.directions);
  imported.maximumE = e.header.maximum;
  imported.factorE = e.header.factor;
  imported.sigmaE = e.header.sigma;
  imported.precisionE = e.header.precision;
  imported.cuesE = e.cues;
  imported.dataE.size(e.dataWords);
  for (int32_t i = 0; i < e.dataWords; ++i) {
    imported.dataE[i] = static_cast<int32_t>(words[kHeaderWords + i]);
  }
  *this = std::move(imported);
  return total;
}

}  // namespace pictor
