// Every registered type, through its converter, its writer and Fst::Read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/android/host_log.h"
#include "tests/support/damage/damage.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/const_fst.h"
#include "vocalis/fst/edit_fst.h"
#include "vocalis/fst/io/binary_io.h"
#include "vocalis/fst/io/mapped_file.h"
#include "vocalis/fst/io/registry.h"
#include "vocalis/fst/io/split_string.h"
#include "vocalis/fst/properties/properties.h"

namespace nlp_fst {
namespace {

using namespace std::string_literals;

struct FileType {
  std::string name;
  uint64_t shape;
};

std::vector<FileType> FileTypes(bool with_compact = true) {
  std::vector<FileType> types = {{"vector", 0}, {"const", 0}, {"edit", 0}};
  if (!with_compact) return types;
  for (const std::string prefix : {"compact8_", "compact16_", "compact_", "compact64_"}) {
    types.push_back({prefix + "acceptor", kAcceptor});
    types.push_back({prefix + "string", kString | kAcceptor | kUnweighted});
    types.push_back({prefix + "unweighted_acceptor", kAcceptor | kUnweighted});
    types.push_back({prefix + "unweighted", kUnweighted});
    types.push_back({prefix + "weighted_string", kString | kAcceptor});
  }
  return types;
}

template <class A>
std::unique_ptr<Fst<A>> Convert(const Fst<A>& fst, const std::string& type) {
  return FstRegister<A>::GetRegister().GetConverter(type)(fst);
}

StdVectorFst RandomFstWithSymbols(std::mt19937& random, uint64_t shape) {
  StdVectorFst fst = RandomFst(random, {6, 3, 3, shape});
  SymbolTable symbols("in");
  symbols.AddSymbol("<eps>");
  fst.SetInputSymbols(&symbols);
  return fst;
}

class FileTest : public testing::Test {
 protected:
  ~FileTest() override { unlink(path_.c_str()); }

  template <class A>
  std::unique_ptr<Fst<A>> ReadMapped(const std::string& image) {
    unlink(path_.c_str());
    std::ofstream(path_, std::ios::binary) << image;
    std::ifstream file(path_, std::ios::binary);
    FstReadOptions options(path_);
    options.mode = FstReadOptions::MAP;
    return Fst<A>::Read(file, options);
  }

  template <class A>
  void ExpectRoundTrips(const VectorFst<A>& source, const std::string& type) {
    SCOPED_TRACE(type + " " + A::Type());
    const auto converted = Convert<A>(source, type);
    EXPECT_EQ(converted->Type(), type);
    EXPECT_EQ(Describe(*converted), Describe(source));
    for (const bool align : {false, true}) {
      const std::string image = FileImage(*converted, align);
      host::LogCapture log;
      auto mapped = ReadMapped<A>(image);
      // Another program may cut the file at any time: what was read from it stays whole.
      ASSERT_EQ(truncate(path_.c_str(), 0), 0);
      for (const auto& read : {ReadImage<A>(image), std::move(mapped)}) {
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Type(), type);
        EXPECT_EQ(Describe(*read->Copy(true)), Describe(source));
        EXPECT_EQ(read->Properties(kFstProperties & ~kMutable, true),
                  source.Properties(kFstProperties & ~kMutable, true));
      }
      if (align) {
        EXPECT_FALSE(log.Contains("could not be honored"));
      }
    }
  }

  const std::string path_ = testing::TempDir() + "fst_file_test." + std::to_string(getpid());
};

TEST_F(FileTest, EveryTypeKeepsItsArcsAlignedOrNotReadOrMapped) {
  std::mt19937 random(1);
  for (const FileType& type : FileTypes()) {
    ExpectRoundTrips(StdVectorFst(), type.name);
    for (int i = 0; i < 4; ++i) {
      const StdVectorFst fst = RandomFst(random, {6, 3, 3, type.shape});
      ExpectRoundTrips(fst, type.name);
      ExpectRoundTrips(WithArcType<LogArc>(fst), type.name);
    }
  }
  for (const FileType& type : FileTypes(false)) {
    ExpectRoundTrips(WithArcType<Log64Arc>(RandomFst(random)), type.name);
  }
}

TEST_F(FileTest, EveryTypeKeepsOrReplacesItsSymbolTables) {
  std::mt19937 random(2);
  const SymbolTable replacement("given");
  for (const FileType& type : FileTypes()) {
    SCOPED_TRACE(type.name);
    const std::string image =
        FileImage(*Convert<StdArc>(RandomFstWithSymbols(random, type.shape), type.name));
    const auto plain = ReadImage(image);
    ASSERT_NE(plain->InputSymbols(), nullptr);
    EXPECT_EQ(plain->InputSymbols()->Name(), "in");
    EXPECT_EQ(plain->OutputSymbols(), nullptr);

    std::istringstream stream(image);
    FstReadOptions options("image", nullptr, nullptr, &replacement);
    options.read_isymbols = false;
    const auto changed = StdFst::Read(stream, options);
    EXPECT_EQ(changed->InputSymbols(), nullptr);
    EXPECT_EQ(changed->OutputSymbols()->Name(), "given");
  }
}

TEST_F(FileTest, DamagedFilesAreRefusedOrSafeToWalk) {
  std::mt19937 random(3);
  for (const FileType& type : FileTypes()) {
    SCOPED_TRACE(type.name);
    const auto fst = Convert<StdArc>(RandomFstWithSymbols(random, type.shape), type.name);
    if (auto* editable = dynamic_cast<StdMutableFst*>(fst.get())) {
      editable->AddArc(0, StdArc(1, 2, 3, editable->AddState()));
    }
    const std::string image = FileImage(*fst, true);
    test_support::ForEachTruncation(
        image, [&](const std::string& cut) { EXPECT_EQ(ReadImage(cut), nullptr) << cut.size(); });
    EXPECT_EQ(ReadMapped<StdArc>(image.substr(0, image.size() - 1)), nullptr);
    test_support::ForEachBitFlip(image, [](const std::string& flipped) {
      if (const auto read = ReadImage(flipped)) {
        Describe(*read);
        ComputeProperties(*read, kFstProperties, nullptr, false);
      }
    });
  }
}

TEST_F(FileTest, VectorAndCompactFilesHaveTheStoredLayout) {
  const StdVectorFst fst = MakeFst({{0, 1, 5, 5, 0.5}}, {{1, 0}});
  const std::string vector = FileImage(fst);
  EXPECT_EQ(vector.substr(0, 34),
            "\xD6\xFD\xB2\x7E\6\0\0\0vector\x08\0\0\0standard\2\0\0\0\0\0\0\0"s);
  EXPECT_EQ(vector.substr(42),
            "\0\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"  // Start and counts.
            "\0\0\x80\x7F\1\0\0\0\0\0\0\0\5\0\0\0\5\0\0\0\0\0\0\x3F\1\0\0\0"
            "\0\0\0\0\0\0\0\0\0\0\0\0"s);

  const std::string compact = FileImage(*Convert<StdArc>(fst, "compact16_acceptor"));
  EXPECT_EQ(compact.substr(52 + std::strlen("compact16_acceptor") + std::strlen("standard")),
            "\0\0\1\0\2\0\5\0\0\0\0\0\0\x3F\1\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"s);
}

// Only records that would lead a query outside the arrays are refused; a state's epsilon counts
// are read as they stand.
TEST_F(FileTest, AConstantTransducerKeepsTheEpsilonCountsOfItsFile) {
  const StdConstFst fst(MakeFst({{0, 1, 0, 3}}, {{1, 0}}));
  std::string image = FileImage(fst);
  // The file ends with one arc; before it lies the record of state 1, which has no arcs.
  const size_t last_state = image.size() - sizeof(StdArc) - sizeof(ConstState<TropicalWeight>);
  for (const size_t field : {offsetof(ConstState<TropicalWeight>, niepsilons),
                             offsetof(ConstState<TropicalWeight>, noepsilons)}) {
    image.replace(last_state + field, 4, "\7\0\0\0", 4);
  }
  const auto read = ReadImage(image);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->NumArcs(1), 0u);
  EXPECT_EQ(read->NumInputEpsilons(1), 7u);
  EXPECT_EQ(read->NumOutputEpsilons(1), 7u);
  EXPECT_EQ(read->NumInputEpsilons(0), 1u);
}

// A large file is checked piece by piece as it arrives; a bad record in the last piece of either
// array must still fail the whole read, whether the arrays are read or mapped.
TEST_F(FileTest, ALargeConstantTransducerWithOneBadRecordIsRefused) {
  std::vector<ArcRow> arcs;
  constexpr StateId kNumStates = 50000;
  for (StateId s = 0; s + 1 < kNumStates; ++s) arcs.push_back({s, s + 1, 1 + s % 7, 2});
  const StdConstFst fst(MakeFst(arcs, {{kNumStates - 1, 0}}));
  const std::string image = FileImage(fst, true);
  EXPECT_EQ(Describe(*ReadMapped<StdArc>(image)), Describe(fst));

  // The arcs end the file; the states, of 20 bytes each, end where they begin.
  const size_t arcs_start = image.size() - arcs.size() * sizeof(StdArc);
  const size_t last_state = arcs_start - sizeof(ConstState<TropicalWeight>);
  uint32_t first_arc;
  std::memcpy(&first_arc, &image[last_state + offsetof(ConstState<TropicalWeight>, pos)], 4);
  ASSERT_EQ(first_arc, arcs.size());
  const struct {
    size_t offset;
    const char* what;
  } damages[] = {
      {image.size() - sizeof(StateId), "the last arc leads to state 65536"},
      {last_state + offsetof(ConstState<TropicalWeight>, narcs), "the last state has 65536 arcs"},
  };
  for (const auto& damage : damages) {
    std::string damaged = image;
    damaged.replace(damage.offset, 4, "\0\0\1\0", 4);
    host::LogCapture log;
    EXPECT_EQ(ReadImage(damaged), nullptr) << damage.what;
    EXPECT_EQ(ReadMapped<StdArc>(damaged), nullptr) << damage.what;
    EXPECT_TRUE(log.Contains("ConstFst::Read: Read failed: ")) << damage.what;
    EXPECT_FALSE(log.Contains("Failed to read")) << damage.what;
  }
}

// Reads `image` after `change` has been made to its header.
template <class Change>
std::unique_ptr<StdFst> ReadWithHeader(const std::string& image, Change change) {
  std::istringstream stream(image);
  FstHeader header;
  EXPECT_TRUE(header.Read(stream, "image"));
  change(header);
  return StdFst::Read(stream, FstReadOptions("image", &header));
}

TEST_F(FileTest, VersionOneMeansAlignedAndAnUncountedBodyRunsToTheEnd) {
  const StdVectorFst fst = MakeFst({{0, 1, 5, 5, 0.5}}, {{1, 0}});
  for (const char* type : {"const", "compact16_acceptor"}) {
    const auto read = ReadWithHeader(FileImage(*Convert<StdArc>(fst, type), true),
                                     [](FstHeader& header) { header.flags = 0; });
    EXPECT_EQ(Describe(*read), Describe(fst));
  }
  const auto uncount = [](FstHeader& header) { header.numstates = -1; };
  EXPECT_EQ(Describe(*ReadWithHeader(FileImage(fst), uncount)), Describe(fst));
  EXPECT_EQ(ReadWithHeader(FileImage(fst) + "x", uncount), nullptr);
}

// The header writer leaves failures to the stream's state, which the body writers check.
TEST_F(FileTest, TheHeaderIsWrittenFieldByFieldAndReportsNothing) {
  FstHeader header;
  header.fsttype = "v";
  header.arctype = "ab";
  header.version = 2;
  header.flags = FstHeader::kHasInputSymbols;
  header.properties = 0x0102030405060708;
  header.start = -1;
  header.numstates = 3;
  header.numarcs = 4;
  std::ostringstream stream;
  EXPECT_TRUE(header.Write(stream, "image"));
  const std::string expected =
      "\xD6\xFD\xB2\x7E"
      "\1\0\0\0v"
      "\2\0\0\0ab"
      "\2\0\0\0"
      "\1\0\0\0"
      "\x08\x07\x06\x05\x04\x03\x02\x01"
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
      "\3\0\0\0\0\0\0\0"
      "\4\0\0\0\0\0\0\0"s;
  EXPECT_EQ(stream.str(), expected);

  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_TRUE(header.Write(failed, "failed"));
}

// A header written before its body is rewritten in place once the body is known: what came before
// and after it stays, and writing goes on at the end. A position the stream cannot go to fails.
TEST_F(FileTest, AHeaderIsRewrittenInPlace) {
  FstHeader header;
  header.fsttype = "vector";
  header.arctype = "standard";
  header.version = 2;
  header.numstates = -1;
  const FstWriteOptions options("image");
  std::stringstream stream;
  stream << "lead";
  WriteFstHeader(stream, options, header, nullptr, nullptr);
  stream << "body";
  header.numstates = 7;
  ASSERT_TRUE(UpdateFstHeader(stream, options, header, nullptr, nullptr, 4));
  stream << "tail";
  const std::string bytes = stream.str();
  EXPECT_EQ(bytes.substr(0, 4), "lead");
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "bodytail");
  stream.seekg(4);
  FstHeader read;
  ASSERT_TRUE(read.Read(stream, "image"));
  EXPECT_EQ(read.numstates, 7);

  host::LogCapture log;
  EXPECT_FALSE(UpdateFstHeader(stream, options, header, nullptr, nullptr, -1));
  EXPECT_TRUE(log.Contains("Fst::UpdateFstHeader: Write failed: image"));
}

TEST_F(FileTest, AHeaderThatDoesNotReadNamesItsSourceAndARewindKeepsThePlace) {
  const std::string image = FileImage(StdVectorFst());
  host::LogCapture log;
  std::istringstream foreign("xyzw" + image);
  foreign.seekg(1);
  FstHeader header;
  EXPECT_FALSE(header.Read(foreign, "foreign", true));
  EXPECT_TRUE(log.Contains("FstHeader::Read: Bad FST header: foreign"));
  EXPECT_EQ(foreign.tellg(), 1);
  std::istringstream cut(image.substr(0, 12));
  EXPECT_FALSE(header.Read(cut, "cut", true));
  EXPECT_TRUE(log.Contains("FstHeader::Read: Read failed: cut"));
  std::istringstream whole(image);
  EXPECT_TRUE(header.Read(whole, "whole", true));
  EXPECT_EQ(whole.tellg(), 0);
  EXPECT_EQ(header.fsttype, "vector");

  EXPECT_EQ(FstReadOptions::ReadMode("map"), FstReadOptions::MAP);
  EXPECT_EQ(FstReadOptions::ReadMode("read"), FstReadOptions::READ);
  EXPECT_FALSE(log.Contains("Unknown file read mode"));
  EXPECT_EQ(FstReadOptions::ReadMode("MAP"), FstReadOptions::READ);
  EXPECT_TRUE(log.Contains("Unknown file read mode MAP"));
}

TEST_F(FileTest, ForeignHeadersAreRefusedByName) {
  const std::string image = FileImage(StdVectorFst());
  host::LogCapture log;
  EXPECT_EQ(ReadImage<LogArc>(image), nullptr);
  EXPECT_TRUE(log.Contains("FstImpl::ReadHeader: Arc not of type log: <unspecified>"));
  EXPECT_EQ(ReadWithHeader(image, [](FstHeader& header) { header.version = 0; }), nullptr);
  EXPECT_TRUE(log.Contains("FstImpl::ReadHeader: Obsolete vector Fst version: image"));
  EXPECT_EQ(ReadWithHeader(image, [](FstHeader& header) { header.fsttype = "../x"; }), nullptr);
  EXPECT_TRUE(log.Contains("GenericRegister::GetEntry: ___x-fst.so"));
  EXPECT_TRUE(log.Contains("Fst::Read: Unknown Fst type ../x (arc type = standard): image"));
  std::istringstream stream(image);
  EXPECT_EQ(StdConstFst::Read(stream, FstReadOptions("image")), nullptr);
  EXPECT_TRUE(log.Contains("FstImpl::ReadHeader: Fst not of type const: image"));
}

TEST_F(FileTest, EndlesslyNestedEditFilesAreRefused) {
  std::ostringstream stream;
  const FstHeader header = EditFstImpl<StdArc>().MakeHeader(StdArc::Type(), 2);
  for (int i = 0; i < 100000; ++i) header.Write(stream, "nested");
  EXPECT_EQ(ReadImage(stream.str()), nullptr);
}

TEST_F(FileTest, ACutEditFileIsReportedByTheReaderOfThePartCut) {
  EditFst<StdArc> overlay{StdVectorFst()};
  overlay.AddState();
  const std::string image = FileImage(overlay);
  // The edits follow the wrapped transducer as a vector file of their own, then the maps.
  const size_t edits_header = image.rfind("vector");
  const struct {
    size_t length;
    const char* line;
    const char* not_line;
  } cuts[] = {
      {edits_header + 6, "FstHeader::Read: Read failed", "EditFst::Read: read failed"},
      {image.size() - 1, "EditFst::Read: read failed", "FstHeader::Read: Read failed"},
  };
  for (const auto& cut : cuts) {
    host::LogCapture log;
    EXPECT_EQ(ReadImage(image.substr(0, cut.length)), nullptr);
    EXPECT_TRUE(log.Contains(cut.line)) << cut.length;
    EXPECT_FALSE(log.Contains(cut.not_line)) << cut.length;
  }
}

TEST_F(FileTest, WritesToANamedFileAndMapsOnlyAlignedPositionsWithinIt) {
  const StdVectorFst fst = MakeFst({{0, 1, 5, 5, 0.5}}, {{1, 0}});
  EXPECT_FALSE(fst.Write("/no/such/folder/x.fst"));
  ASSERT_TRUE(fst.Write(path_));
  const std::string image = FileImage(fst);
  for (const int position : {16, 20}) {
    std::ifstream file(path_, std::ios::binary);
    host::LogCapture log;
    const auto block = MappedFile::Map(file.seekg(position), true, path_, 8);
    EXPECT_EQ(log.Contains("File mapping at offset " + std::to_string(position) + " of file " +
                           path_ + " could not be honored, reading instead."),
              position != 16);
    EXPECT_EQ(std::memcmp(block->data(), image.data() + position, 8), 0);
    EXPECT_EQ(file.tellg(), position + 8);
    EXPECT_EQ(MappedFile::Map(file.seekg(position), true, path_, image.size()), nullptr);
  }
}

// A block of no bytes is taken from the file where a mapping could hold it: at an aligned position
// off a page boundary. Elsewhere it comes after the usual warning. Either way it has no data.
TEST_F(FileTest, ABlockOfNoBytesWarnsWhereNoMappingCouldHoldIt) {
  ASSERT_TRUE(MakeFst({{0, 1, 5, 5, 0.5}}, {{1, 0}}).Write(path_));
  const struct {
    bool memorymap;
    int position;
    bool mapped;
  } cases[] = {{true, 16, true}, {true, 0, false}, {true, 20, false}, {false, 16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.memorymap << " " << c.position);
    std::ifstream file(path_, std::ios::binary);
    host::LogCapture log;
    const auto block = MappedFile::Map(file.seekg(c.position), c.memorymap, path_, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->data(), nullptr);
    EXPECT_EQ(log.Contains("File mapping at offset " + std::to_string(c.position) + " of file " +
                           path_ + " could not be honored, reading instead."),
              c.memorymap && !c.mapped);
    EXPECT_EQ(file.tellg(), c.position);
  }
}

// Each line starts with the name of the layer that writes it, and its line number.
TEST_F(FileTest, TheFileLayersLogUnderTheirOwnNames) {
  ASSERT_TRUE(MakeFst({{0, 1, 5, 5, 0.5}}, {{1, 0}}).Write(path_));
  const auto starting_with = [](const host::LogCapture& log, const std::string& fragment) {
    for (const host::LogEntry& entry : log.entries()) {
      if (entry.text.find(fragment) != std::string::npos) {
        return entry.text.substr(0, entry.text.find(':'));
      }
    }
    return std::string("(no line)");
  };
  const struct {
    std::function<void()> call;
    const char* fragment;
    const char* source;
  } cases[] = {
      {[&] {
         std::ifstream file(path_, std::ios::binary);
         MappedFile::Map(file.seekg(20), true, path_, 8);
       },
       "could not be honored", "mapped-file"},
      {[&] {
         std::ifstream file(path_, std::ios::binary);
         MappedFile::Map(file, false, path_, 1 << 20);
       },
       "Failed to read", "mapped-file"},
      {[] {
         std::istringstream failed;
         failed.setstate(std::ios::failbit);
         AlignInput(failed);
       },
       "AlignInput: Can't determine stream position", "util"},
      {[] {
         std::ostringstream failed;
         failed.setstate(std::ios::failbit);
         AlignOutput(failed);
       },
       "AlignOutput: Can't determine stream position", "util"},
      {[] { CompatProperties(kAcceptor, kNotAcceptor); }, "CompatProperties: Mismatch",
       "test-properties-inl"},
      {[] {
         StdVectorFst claims_acceptor = MakeFst({{0, 1, 1, 2}}, {{1, 0}});
         claims_acceptor.SetProperties(kAcceptor, kAcceptor | kNotAcceptor);
         Settings().fst_verify_properties = true;
         claims_acceptor.Properties(kAcceptor, true);
         Settings().fst_verify_properties = false;
       },
       "TestProperties: stored Fst properties incorrect", "test-properties-inl"},
  };
  for (const auto& c : cases) {
    host::LogCapture log;
    c.call();
    EXPECT_EQ(starting_with(log, c.fragment), c.source) << c.fragment;
  }
}

TEST(SplitString, CutsTheTextInPlaceAtEveryDelimiter) {
  const struct {
    const char* text;
    bool omit_empty;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a\tb  c", true, {"kept", "a", "b", "c"}},
      {"a\tb  c", false, {"kept", "a", "b", "", "c"}},
      {" a ", true, {"kept", "a"}},
      {" a ", false, {"kept", "", "a", ""}},
      {"", true, {"kept"}},
      {"", false, {"kept", ""}},
      {"abc", true, {"kept", "abc"}},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    char kept[] = "kept";
    std::vector<char*> pieces = {kept};
    SplitString(text.data(), "\t ", &pieces, c.omit_empty);
    EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces) << c.text;
    for (size_t i = 1; i < pieces.size(); ++i) {
      EXPECT_TRUE(pieces[i] >= text.data() && pieces[i] <= text.data() + text.size());
    }
  }
}

// Large blocks are read 256 MiB at a time; a stream that runs out names the chunk that it ends in.
TEST_F(FileTest, AShortReadNamesTheChunkThatRunsOut) {
  constexpr uint64_t kMiB = 1 << 20;
  constexpr std::streamoff kStart = 16;
  std::ofstream(path_, std::ios::binary).close();
  ASSERT_EQ(truncate(path_.c_str(), kStart + 256 * kMiB + 100), 0);  // sparse: no disk used
  // An inspected block is read in smaller pieces, and the line still names the whole chunk.
  const MappedFile::Inspector accept_all = [](const void*, size_t) { return true; };
  const struct {
    uint64_t size;
    bool inspected;
    const char* chunk;
  } cases[] = {
      {300 * kMiB, false, "46137344 bytes at offset 268435472"},
      {256 * kMiB + 101, false, "101 bytes at offset 268435472"},
      {257 * kMiB, false, "1048576 bytes at offset 268435472"},
      {257 * kMiB + 512 * kMiB, false, "268435456 bytes at offset 268435472"},
      {257 * kMiB, true, "1048576 bytes at offset 268435472"},
      {256 * kMiB + 101, true, "101 bytes at offset 268435472"},
  };
  for (const auto& [size, inspected, chunk] : cases) {
    std::ifstream file(path_, std::ios::binary);
    host::LogCapture log;
    EXPECT_EQ(MappedFile::Map(file.seekg(kStart), false, path_, size,
                              inspected ? accept_all : nullptr, 16),
              nullptr);
    EXPECT_TRUE(log.Contains(std::string("Failed to read ") + chunk + "from \"" + path_ + "\"."))
        << size;
  }

  // A stream that cannot tell where it is names no offset for a later chunk either.
  struct Unseekable : std::filebuf {
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return -1; }
    pos_type seekpos(pos_type, std::ios::openmode) override { return -1; }
  } unseekable;
  ASSERT_NE(unseekable.open(path_, std::ios::in | std::ios::binary), nullptr);
  std::istream stream(&unseekable);
  host::LogCapture log;
  EXPECT_EQ(MappedFile::Map(stream, false, path_, 257 * kMiB), nullptr);
  EXPECT_TRUE(log.Contains("Failed to read 1048576 bytes at offset -1from \"" + path_ + "\"."));
}

}  // namespace
}  // namespace nlp_fst
