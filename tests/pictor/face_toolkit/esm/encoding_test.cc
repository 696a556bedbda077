#include <gtest/gtest.h>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace std::string_literals;
using namespace test_support;

std::string Rest(esm_InStream& in) {
  std::string rest;
  for (char next = 0; in.get(next);) rest += next;
  return rest;
}

template <class T>
void ExpectText(const char* text, T value, const char* rest) {
  esm_InMemStream in(text, esm_IO_ASCII);
  EXPECT_EQ(in.value<T>(), value) << text;
  EXPECT_EQ(Rest(in), rest) << text;
}

TEST(EncodingTest, WritesEveryValueInBothForms) {
  const auto writeAll = [](esm_IOType type) {
    esm_OutMemStream out(type);
    out << true << uint8_t{200} << int8_t{-2} << uint16_t{0x0102} << int16_t{-3} << 4000000000u
        << -5 << (int64_t{1} << 40) << 0.1f << 3.14159265 << 'c';
    out.writeHex(31);
    return out.bytes();
  };
  EXPECT_EQ(writeAll(esm_IO_ASCII), "true200-2258-34000000000-510995116277760.13.14159c0X1F");
  EXPECT_EQ(writeAll(esm_IO_BINARY), Bytes("\1\xc8\xfe\2\1\xfd\xff", 4000000000u, -5,
                                           int64_t{1} << 40, 0.1f, 3.14159265, 'c', 31));
}

TEST(EncodingTest, IndentsAllButEmptyLines) {
  esm_OutMemStream out;
  out.indent();
  out.indent();
  out << "a\n\nb\n";
  out.outdent();
  out << "c";
  EXPECT_EQ(out.bytes(), "\t\ta\n\n\t\tb\n\tc");
}

TEST(EncodingTest, ReadsTextIntegersAndTruthValues) {
  ExpectText<int32_t>("  # note\n -5", -5, "");
  ExpectText<int32_t>("abc", 0, "abc");
  ExpectText<int32_t>("007.5", 7, ".5");
  ExpectText<uint32_t>("-5", 0, "5");
  ExpectText<uint32_t>("0X1fg", 31, "g");
  ExpectText<uint8_t>("+300", 44, "");
  ExpectText<int64_t>("-9223372036854775808", INT64_MIN, "");
  ExpectText<bool>("10", true, "0");
  ExpectText<bool>(" FALSEx", false, "x");
  EXPECT_THROW(Parse<bool>("True"), esm_Error);
}

TEST(EncodingTest, ReadsTextRealsOfAnyLength) {
  const std::pair<const char*, double> cases[] = {
      {".5", 0.5},
      {"1.", 1},
      {"2e3", 2000},
      {"2E-1", 0.2},
      {"-1.5e 2", -150},
      {"1.05", 1.05},
      {"-0x1e", -30},
      {"0e999", 0},
      {"0.99999999999999999999", 1},
      {"0.000000000000000000000000125", 1.25e-25},
      {"100000000000000000000000", 1e23},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_NEAR(Parse<double>(text), value, std::abs(value) * 1e-14) << text;
  }
  // The terminator that ends a fraction is no digit of it.
  EXPECT_EQ(Parse<double>(std::string_view("1.5", 4), esm_IO_ASCII), 1.5);
  esm_InMemStream digits(std::string_view("12", 3), esm_IO_ASCII);
  int32_t count = 0;
  EXPECT_EQ(digits.readDigits(nullptr, &count), 12);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(digits.eof());
}

TEST(EncodingTest, AFailedMatchConsumesOnlyWhiteSpace) {
  esm_InMemStream in("\n end_of_lis");
  EXPECT_FALSE(in.match("end_of_list"));
  EXPECT_TRUE(in.lookAhead("end_of"));
  EXPECT_TRUE(in.match("end"));
  EXPECT_EQ(in.lineCount(), 1);
  EXPECT_EQ(Rest(in), "_of_lis");
  EXPECT_FALSE(in.match("s"));
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(in.get(), 0);
}

TEST(EncodingTest, ReadsUpToADelimiterOrTheCapacity) {
  esm_InMemStream in("abcdefg h");
  char word[5];
  in.peekUntil(word, sizeof word, " ");
  in.readUntil(word, sizeof word, " ");
  EXPECT_STREQ(word, "abcd");
  in.readUntil(word, sizeof word, " ");
  EXPECT_STREQ(word, "efg");
  EXPECT_EQ(Rest(in), " h");
}

TEST(EncodingTest, ParseErrorsSayWhereTheyHappened) {
  EXPECT_EQ(
      ErrorOf([] { esm_InMemStream("\ncount = 3\r\n").expect("size ="); }),
      "ert_Error esm_InStream parse error in line 2:\nreading  'count = 3'\nexpected 'size ='\n");
  EXPECT_EQ(
      ErrorOf([] { Parse<uint16_t>("x", esm_IO_BINARY); }),
      "ert_Error esm_InStream parse error:\nvoid esm_InStream::read( uint16& uint16A ): could "
      "not read binary value\n");
}

TEST(EncodingTest, BinaryReadsPastTheEndAndWildCountsThrow) {
  EXPECT_THROW(Parse<bool>("", esm_IO_BINARY), ert_Error);
  EXPECT_THROW(Parse<char>("", esm_IO_BINARY), ert_Error);
  char block[4];
  EXPECT_THROW(esm_InMemStream("abc", esm_IO_BINARY).read(block, 2, 2), ert_Error);
  EXPECT_EQ(esm_InMemStream(Bytes(2, 0, 0), esm_IO_BINARY).readCount(4), 2);
  for (const int32_t count : {-1, 3, INT32_MAX}) {
    EXPECT_THROW(esm_InMemStream(Bytes(count, 0, 0), esm_IO_BINARY).readCount(4), ert_Error);
  }
}

TEST(EncodingTest, DetectsTheTypeWithoutConsumingAnything) {
  const std::pair<std::string, esm_IOType> cases[] = {
      {"", esm_IO_ASCII},        {"\0\3x"s, esm_IO_BINARY},  {"\2\n", esm_IO_BINARY_2},
      {"II*\0"s, esm_IO_TIFF},   {"MM\0*"s, esm_IO_TIFF},    {"II*", esm_IO_ASCII},
      {"BM1234\0"s, esm_IO_BMP}, {"BM12\n45", esm_IO_ASCII}, {"BM1234", esm_IO_ASCII},
  };
  for (const auto& [bytes, type] : cases) {
    esm_InMemStream in(bytes);
    EXPECT_EQ(in.ioType(), type) << bytes;
    EXPECT_EQ(in.hasOldBinaryHeader(), type == esm_IO_BINARY_2);
    EXPECT_EQ(in.lineCount(), 0);
    EXPECT_EQ(Rest(in), bytes);
  }
}

}  // namespace
}  // namespace pictor
