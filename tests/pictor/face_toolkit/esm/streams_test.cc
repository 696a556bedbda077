#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "pictor/face_toolkit/esm/file_stream.h"
#include "pictor/face_toolkit/esm/stream_ref.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

std::string RandomBytes(size_t size) {
  std::mt19937 random(2);
  std::string bytes(size, 0);
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Applies one operation and returns everything that it shows.
std::string Apply(esm_InStream& in, uint32_t operation, int32_t amount) {
  std::string shown(2 * amount, 0);
  if (operation == 0) shown.resize(in._read(shown.data(), 2 * amount));
  if (operation == 1) shown.resize(in._peek(shown.data(), amount));
  if (operation == 2) in.seekg(amount * 4 - 100, esm_SEEK_START);
  if (operation == 3) in.seekg(-amount, esm_SEEK_CURRENT);
  if (operation == 4) in.seekg(100 - amount, esm_SEEK_END);
  if (operation == 5) in._putBack(0);
  const uint8_t next = in.peek();
  const uint8_t taken = in.get();
  return Bytes(shown, next, taken, in.tellg(), in.remaining(), in.eof());
}

TEST(InFStreamTest, BehavesAsTheSameBytesInMemory) {
  const ScratchDirectory directory;
  std::mt19937 random(3);
  for (const size_t size : {10, 50000}) {
    const std::string bytes = RandomBytes(size);
    esm_InFStream file(directory.Write("data", bytes), esm_IO_BINARY);
    esm_InMemStream memory(bytes, esm_IO_BINARY);
    for (int i = 0; i < 500; ++i) {
      const uint32_t operation = random() % 6;
      const int32_t amount = random() % (random() % 2 ? 8 : esm_kFileBufferSize);
      ASSERT_TRUE(Apply(file, operation, amount) == Apply(memory, operation, amount)) << i;
    }
    EXPECT_TOOLKIT_ERROR(file._peek(nullptr, 16385), "'16385' is larger than buffer size '16384'");
  }
}

TEST(InFStreamTest, KnowsItsNameAndSaysWhyItCannotOpen) {
  const ScratchDirectory directory;
  const std::string& folder = directory.path();
  directory.Write("sub/picture.JPG", "text");
  esm_InFStream in(folder + "\\sub\\picture.JPG");
  EXPECT_EQ(in.ioType(), esm_IO_JPEG);
  EXPECT_EQ(in.dirName(), folder + "/sub");
  EXPECT_TOOLKIT_ERROR(in.value<int64_t>(), "error in file '" + folder + "/sub/picture.JPG':\n");

  EXPECT_EQ(ErrorOf([&] { in.open("/no/such", esm_IO_DETECT); }),
            "esm_NotFoundError void esm_InFStream::open( const ert_String& fileA, esm_IOType "
            "ioTypeA ): (File '/no/such') File not found");
  EXPECT_FALSE(in.isOpen());
  EXPECT_THROW(esm_openFile(folder), esm_AccessError);
}

TEST(OutFStreamTest, WritesAndSeeksWithinWhatItWrote) {
  const ScratchDirectory directory;
  const int handle = open(directory.Write("out", "").c_str(), O_RDWR);
  std::string expected = RandomBytes(40000);
  esm_OutFStream out(handle, esm_IO_BINARY);
  out.writeBytes(expected.data(), expected.size());
  EXPECT_THROW(out.seekp(40001, esm_SEEK_START), esm_BoundsError);
  EXPECT_EQ(out.seekp(-2, esm_SEEK_END), 39998);
  out << "abc";
  EXPECT_EQ(out.length(), 40001);
  out.close();
  EXPECT_TOOLKIT_ERROR(out.put('x'), "file is closed");

  std::string written(40001, 0);
  esm_InFStream(handle, esm_IO_BINARY).readBytes(written.data(), written.size());
  EXPECT_TRUE(written == expected.replace(39998, 2, "abc"));
  EXPECT_THROW(esm_OutFStream(handle, esm_IO_ASCII).tellp(), ert_NotImplementedError);
  close(handle);
}

TEST(OutFStreamTest, ReportsAFailedWrite) {
  const int readOnly = open("/dev/null", O_RDONLY);
  const WarningRecorder recorder;
  {
    esm_OutFStream out(readOnly, esm_IO_ASCII);
    EXPECT_THROW(out.newLine(), esm_Error);
    out << "lost at destruction";
  }
  EXPECT_EQ(recorder.warnings().size(), 1);
  close(readOnly);
}

// A stream whose target takes no byte, and that counts its flushes.
class RefusingStream : public esm_OutStream {
 public:
  bool isOpen() const override { return true; }
  bool _put(uint8_t) override { return false; }
  int64_t seekp(int64_t, int32_t) override { return 0; }
  int64_t tellp() const override { return 0; }
  void sync() override { ++syncs; }

  int syncs = 0;
};

TEST(OutStreamTest, ALineEndIsPutThenFlushedEvenWhenRefused) {
  RefusingStream out;
  EXPECT_NO_THROW(out.newLine());
  EXPECT_EQ(out.syncs, 1);
  EXPECT_EQ(ErrorOf([&] { out.write("ab"); }),
            "ert_Error void esm_OutStream::write( const char* stringA ): could not write string "
            "'ab'");
}

TEST(MemStreamTest, RefusesNullAndUseAfterClosing) {
  esm_InMemStream in;
  EXPECT_TOOLKIT_ERROR(in.get(), "stream is closed");
  EXPECT_TOOLKIT_ERROR(in.open(nullptr, 0, esm_IO_DETECT), "ioTypeA  ): blockA is NULL");
  esm_OutMemStream out(esm_IO_BINARY);
  out.close();
  EXPECT_TOOLKIT_ERROR(out << 1, "stream is closed");
}

TEST(StreamRefTest, ForwardsToTheAttachedStreamOrTheFallback) {
  esm_OutStreamRef out;
  EXPECT_EQ(ErrorOf([&] { out.sync(); }),
            "esm_Error void esm_OutStreamRef::sync(): no output stream attached (forgot to "
            "initialize library ?)");
  const auto memory = ert_make<esm_OutMemStream>();
  out.attach(memory);
  esm_OutStreamRef twin;
  twin = out;
  out << 4;
  twin << 2;
  EXPECT_EQ(memory->bytes(), "42");

  esm_InStreamRef in;
  in.attach(ert_make<esm_InMemStream>(memory->bytes()));
  in.setIOType(esm_IO_DETECT);
  EXPECT_EQ(in.value<int32_t>(), 42);

  esm_initLib();
  testing::internal::CaptureStderr();
  (esm_stdErrRef << 1.5f).newLine();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "1.5\n");
}

}  // namespace
}  // namespace pictor
