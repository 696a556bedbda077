#include "vocalis/framework/file/file_resource.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <istream>
#include <random>

#include "platform/android/host_assets.h"
#include "platform/android/host_log.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/file/asset_file_resource.h"
#include "vocalis/framework/file/memory_file_resource.h"
#include "vocalis/framework/file/paths.h"
#include "vocalis/framework/file/resource_stream_buffer.h"
#include "vocalis/framework/file/simple_file_resource.h"

namespace speech::tts {
namespace {

using namespace std::string_literals;
using test_support::TempFolder;
using ::testing::ElementsAre;

enum class Kind { kSimple, kMapped, kInMemory, kAsset, kAssetInMemory };

std::string RandomBytes(size_t size) {
  std::minstd_rand random;
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = random() % 16 == 0 ? '\n' : static_cast<char>(random() % 255 + 1);
  return bytes;
}

class EveryKindTest : public testing::TestWithParam<Kind> {
 protected:
  std::unique_ptr<FileResource> NewClosed() const {
    AAssetManager* assets = host::AssetManagerForFolder(folder_.path());
    switch (GetParam()) {
      case Kind::kSimple:
        return std::make_unique<SimpleFileResource>();
      case Kind::kMapped:
        return std::make_unique<MmapFileResource>();
      case Kind::kInMemory:
        return std::make_unique<MemoryFileResourceImpl>();
      case Kind::kAsset:
        return std::make_unique<AndroidAssetFileResource>(assets);
      default:
        return std::make_unique<AndroidAssetMemoryFileResource>(assets);
    }
  }

  std::string PathOf(const std::string& name) const {
    return GetParam() >= Kind::kAsset ? "../no/../" + name : folder_.path() + "/" + name;
  }

  std::unique_ptr<FileResource> OpenWith(const std::string& content) const {
    folder_.Write("voice/data", content);
    std::unique_ptr<FileResource> file = NewClosed();
    return file->open(PathOf("voice/data")) ? std::move(file) : nullptr;
  }

  TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(Files, EveryKindTest,
                         testing::Values(Kind::kSimple, Kind::kMapped, Kind::kInMemory,
                                         Kind::kAsset, Kind::kAssetInMemory));

TEST_P(EveryKindTest, RandomSeeksAndReadsMatchAString) {
  const std::string model = RandomBytes(10000);
  const int64_t size = model.size();
  // Through a clone that outlives the resource it came from.
  const std::unique_ptr<FileResource> file = OpenWith(model)->clone();
  std::minstd_rand random(7);
  int64_t position = 0;
  for (int step = 0; step < 5000; ++step) {
    char buffer[64];
    const bool near_end = size - position < static_cast<int64_t>(sizeof buffer);
    switch (near_end ? 0 : random() % 5) {
      case 0: {
        const int whence = random() % 3;
        const int64_t origins[] = {0, position, size};
        position = random() % size;
        ASSERT_TRUE(file->seek(whence, position - origins[whence]));
        break;
      }
      case 1: {
        const int element_size = random() % 8 + 1;
        const int count = random() % 8;
        ASSERT_EQ(file->read(buffer, element_size, count), count);
        const size_t length = element_size * count;
        ASSERT_EQ(std::string(buffer, length), model.substr(position, length));
        position += length;
        break;
      }
      case 2: {
        const int byte = static_cast<uint8_t>(model[position]);
        ASSERT_EQ(file->getc(), byte);
        if (random() % 2 == 0) {
          ASSERT_EQ(file->ungetc(byte), byte);
        } else {
          ++position;
        }
        break;
      }
      case 3: {
        const int capacity = random() % 30 + 1;
        std::string line = model.substr(position, capacity - 1);
        if (line.find('\n') != std::string::npos) line.erase(line.find('\n') + 1);
        ASSERT_EQ(file->gets(buffer, capacity), line);
        position += line.size();
        break;
      }
      default:
        ASSERT_FALSE(file->seek(SEEK_SET, -1));
        ASSERT_EQ(file->size(), size);
    }
    ASSERT_EQ(file->tell(), position);
    ASSERT_EQ(file->data() != nullptr, file->is_memory());
    ASSERT_TRUE(!file->is_memory() || *file->data() == model[position]);
  }
}

TEST_P(EveryKindTest, AnUnknownOriginMovesNothing) {
  const auto file = OpenWith("0123456789");
  ASSERT_TRUE(file->seek(SEEK_SET, 4));
  // Memory resources take it as done; the stdio and asset resources refuse it.
  const bool in_memory = GetParam() != Kind::kSimple && GetParam() != Kind::kAsset;
  EXPECT_EQ(file->seek(3, 2), in_memory);
  EXPECT_EQ(file->seek(-1, 2), in_memory);
  EXPECT_EQ(file->tell(), 4);
}

TEST_P(EveryKindTest, ReadsStopAtTheEnd) {
  const auto file = OpenWith("\x01\x02\x03\x04\x05");
  uint16_t values[3] = {};
  EXPECT_EQ(file->SafeRead(values, 3, /*swap=*/true), 2);
  EXPECT_THAT(values, ElementsAre(0x0102, 0x0304, testing::_));

  ASSERT_TRUE(file->seek(SEEK_END, 0));
  char line[4];
  EXPECT_EQ(file->getc(), -1);
  EXPECT_EQ(file->gets(line, sizeof line), nullptr);
  EXPECT_TRUE(file->eof());
  EXPECT_EQ(file->write("x", 1, 1), 0);

  std::string text;
  EXPECT_EQ(file->ReadToString(&text, 2), 2);
  EXPECT_EQ(text, "\x01\x02");
  std::vector<int16_t> rest;
  EXPECT_FALSE(file->ReadVector(INT64_MAX, &rest));
  EXPECT_TRUE(file->ReadVector(1, &rest));
  EXPECT_THAT(rest, ElementsAre(0x0403));
}

TEST_P(EveryKindTest, StoredLengthsAreNotTrusted) {
  std::string text;
  EXPECT_TRUE(ReadString(OpenWith("\3\0\0\0abc"s).get(), &text));
  EXPECT_EQ(text, "abc");
  for (const std::string& damaged :
       {"\3\0\0\0ab"s, "\xFF\xFF\xFF\xFFxy"s, "\xFF\xFF\xFF\x7Fxy"s, "\3"s}) {
    EXPECT_FALSE(ReadString(OpenWith(damaged).get(), &text));
    EXPECT_LT(text.capacity(), 100u);
  }
}

TEST_P(EveryKindTest, OpensOnlyWhatTheKindCanHold) {
  const bool needs_content = GetParam() == Kind::kMapped || GetParam() == Kind::kAssetInMemory;
  EXPECT_EQ(OpenWith("") == nullptr, needs_content);
  EXPECT_FALSE(NewClosed()->open(PathOf("missing")));
  EXPECT_FALSE(NewClosed()->open(PathOf("voice")));
  EXPECT_EQ(NewClosed()->open(PathOf("voice/data"), FileResource::kWrite),
            GetParam() == Kind::kSimple);
  EXPECT_EQ(OpenWith("x")->path() == "buffer", GetParam() == Kind::kAssetInMemory);
}

TEST_P(EveryKindTest, ServesAStandardStream) {
  const std::string model = RandomBytes(1300);
  const auto file = OpenWith(model);
  const host::LogCapture log;
  ResourceStreamBuffer buffer(file.get());
  std::istream stream(&buffer);
  stream.ignore(10);
  EXPECT_EQ(stream.tellg(), 10);
  EXPECT_EQ(stream.seekg(600, std::ios::cur).get(), static_cast<uint8_t>(model[610]));
  EXPECT_EQ(stream.seekg(0, std::ios::end).tellg(), 1300);
  stream.seekg(5);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), model.substr(5));
  EXPECT_TRUE(log.entries().empty());
}

// Another program may cut a voice's file at any time. A memory-backed kind keeps the bytes that it
// opened, for its clones too; a streamed kind reads what the file holds (or the package held). None
// may end the process.
TEST_P(EveryKindTest, AFileCutAfterOpeningIsReadAsOpenedOrAsCut) {
  const std::string model = RandomBytes(5 * 4096 + 10);
  const auto file = OpenWith(model);
  ASSERT_EQ(truncate((folder_.path() + "/voice/data").c_str(), 100), 0);
  const std::unique_ptr<FileResource> clone = file->clone();
  for (FileResource* reader : {file.get(), clone.get()}) {
    std::string bytes(model.size(), '\0');
    bytes.resize(reader->read(bytes.data(), 1, bytes.size()));
    if (file->is_memory()) {
      EXPECT_EQ(bytes, model);
    } else {
      EXPECT_EQ(bytes, model.substr(0, bytes.size()));
    }
  }
}

TEST(MemoryFileTest, LogsWhatLiesOutsideTheBlock) {
  const TempFolder folder;
  const auto mapped = MmapFileResource::Open(folder.Write("ten", "0123456789"));
  MemoryFileResourceImpl wrapped("0123456789", 10);
  const host::LogCapture log;
  EXPECT_FALSE(mapped->seek(SEEK_SET, 11));
  EXPECT_FALSE(mapped->seek(SEEK_CUR, -1));
  EXPECT_FALSE(wrapped.seek(SEEK_END, -12));
  EXPECT_FALSE(wrapped.seek(SEEK_END, INT64_MAX));
  EXPECT_FALSE(wrapped.seek(SEEK_SET, INT64_MIN));
  char bytes[16];
  EXPECT_EQ(wrapped.read(bytes, 4, INT64_MAX), 2);
  EXPECT_EQ(wrapped.read(bytes, 4, 1), 0);
  EXPECT_EQ(wrapped.write("x", 1, 1), 0);
  EXPECT_TRUE(log.Contains("Attempt to write to a read only resource buffer"));
  EXPECT_TRUE(log.Contains("Attempt to seek beyond buffer end (by 1 bytes)!"));
  EXPECT_TRUE(log.Contains("Attempt to seek before buffer start (by1 bytes)!"));
  EXPECT_TRUE(log.Contains("Attempt to seek before buffer start (by 2 bytes)!"));
  EXPECT_TRUE(log.Contains("length = 10, cur_pos_ = 8, sizeof_element = 4, count = 1"));
}

// A file that is opened but cannot be read whole leaves the resource without a name; one that does
// not open leaves it as it was.
TEST(MemoryFileTest, AFailedReadingDropsTheNameOfTheFileBefore) {
  const TempFolder folder;
  const std::string fifo = folder.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string ten = folder.Write("ten", "0123456789");
  MemoryFileResourceImpl file;
  ASSERT_TRUE(file.open(ten));
  const host::LogCapture log;
  EXPECT_FALSE(file.open(folder.path() + "/missing"));
  EXPECT_EQ(file.path(), ten);
  EXPECT_FALSE(file.open(fifo));
  EXPECT_TRUE(log.Contains("Failed to allocate -1 bytes!"));
  EXPECT_EQ(file.path(), "");
}

// A FIFO put in the place of a voice's file, which no program writes to: each reader of the file
// system opens it at once or fails at once, rather than waiting for a writer for ever.
TEST(FileSystemKindsTest, NeverWaitForTheWriterOfAFifo) {
  const TempFolder folder;
  const std::string path = folder.path() + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const host::LogCapture log;
  auto results = std::async(std::launch::async, [&] {
    std::vector<std::string> seen;
    char bytes[4];
    SimpleFileResource streamed;
    seen.push_back(streamed.open(path) ? "read " + std::to_string(streamed.read(bytes, 1, 4))
                                       : "refused");
    seen.push_back(MmapFileResource().open(path) ? "opened" : "refused");
    seen.push_back(MemoryFileResourceImpl().open(path) ? "opened" : "refused");
    std::string content = "unread";
    seen.push_back(ReadFileToString(path, &content) ? "read \"" + content + "\"" : "refused");
    return seen;
  });
  // A reader that waits is let go by writers that come and go, so that the test ends.
  for (int writer = 0; results.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
       ++writer) {
    ADD_FAILURE() << "Waiting for writer " << writer;
    close(open(path.c_str(), O_WRONLY));
  }
  EXPECT_THAT(results.get(), ElementsAre("read 0", "refused", "refused", "read \"\""));
  EXPECT_TRUE(log.Contains("Can't mmap file \"" + path + "\""));
}

TEST(SimpleFileTest, WritesDirectlyAndThroughAStream) {
  const TempFolder folder;
  const std::string path = folder.path() + "/out";
  const std::string long_text = RandomBytes(1500);
  const auto file = SimpleFileResource::Open(path, FileResource::kWrite);
  EXPECT_TRUE(WriteString("ab", file.get()));
  EXPECT_TRUE(WriteString({}, file.get()));
  EXPECT_EQ(file->Printf("%d;", 42), 3);
  {
    ResourceStreamBuffer buffer(file.get());
    std::ostream(&buffer) << long_text;
  }
  std::string content;
  ASSERT_TRUE(ReadFileToString(path, &content));
  EXPECT_EQ(content, "\2\0\0\0ab\0\0\0\0"s + "42;" + long_text);
  EXPECT_FALSE(ReadFileToString(folder.path(), &content));
}

TEST(SimpleFileTest, AStreamWritesWhatItBufferedBeforeItMoves) {
  const TempFolder folder;
  const std::string path = folder.path() + "/out";
  {
    const auto file = SimpleFileResource::Open(path, FileResource::kWrite);
    ResourceStreamBuffer buffer(file.get());
    std::ostream stream(&buffer);
    stream << "abcd";
    stream.seekp(1) << 'X';
    stream.seekp(-1, std::ios::end) << 'Y';
  }
  std::string content;
  ASSERT_TRUE(ReadFileToString(path, &content));
  EXPECT_EQ(content, "aXcY");
}

TEST(PathsTest, JoinAndNormalize) {
  EXPECT_EQ(JoinPath({"a", "b/", "/c", "", "/d//e"}), "a/b/c/d//e");
  EXPECT_EQ(JoinPath("", "/b"), "/b");
  const std::pair<const char*, const char*> cases[] = {{"voices/en/../common/x", "voices/common/x"},
                                                       {"../../a", "a"},
                                                       {"a/b/../../../c", "c"},
                                                       {"x/../", ""},
                                                       {"/../a", "a"},
                                                       {"a/b/..", "a/b/.."}};
  for (const auto& [path, normal] : cases) EXPECT_EQ(NormalizeAssetPath(path), normal);
}

TEST(PathsTest, PathsBelowARootStayThere) {
  const std::pair<const char*, const char*> below[] = {
      {"a/b", "/data/a/b"},  {"/a//./b/", "/data/a/b"},    {"a/../b", "/data/b"},
      {"a/b/..", "/data/a"}, {"..a/b..", "/data/..a/b.."}, {"", "/data"}};
  for (const auto& [path, resolved] : below) EXPECT_EQ(PathBelow("/data", path), resolved) << path;
  for (const char* path : {"..", "../data/x", "a/../../x", "./a/./../../../../etc/passwd"}) {
    EXPECT_EQ(PathBelow("/data", path), std::nullopt) << path;
  }
  EXPECT_EQ(PathBelow("", "voice/../common/x"), "common/x");
}

}  // namespace
}  // namespace speech::tts
