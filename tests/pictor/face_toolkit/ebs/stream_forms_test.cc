// Hand-written texts and bytes for every stored form: a round trip would hide a shared mistake.
#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

struct Form {
  std::string text;
  std::string binary;
};

std::vector<Form> WrittenForms() {
  const std::string one = Bytes(Header(26), 1);
  const std::string ref = Bytes(Header(23), true, one);
  const std::string null = Bytes(Header(23), false);
  return {
      {"ebs_BoolObj true", Bytes(Header(29), true)},
      {"ebs_Int64Obj -7 ", Bytes(Header(37), int64_t{-7})},
      {"ebs_FloatObj 1.5 ", Bytes(Header(25), 1.5f)},
      {"ebs_DoubleObj 1e+10 ", Bytes(Header(31), 1e10)},
      {"ebs_StringObj \"a # b\"", Bytes(Header(27), "a # b", '\0')},
      {"ebs_CodeVersion ebs_CodeVersion version = 1.00 \nmajor =  1\nminor =  2\nupdate = 3\n"
       "build =  4\ntag = \"t\"\n",
       Bytes(Header(34), 100, 1, 2, 3, 4, "t", '\0')},
      {"ebs_Processor ", Header(45)},
      {"ebs_CallbackProcessor 1.00\n{\n}\n", Bytes(Header(46), 100)},
      {"ebs_FloatArr size = 3 ( 1, 2.5, 3 )", Bytes(Header(7), 3, 1.f, 2.5f, 3.f)},
      {"ebs_DoubleArr size = 0 (  )", Bytes(Header(6), 0)},
      {"ebs_BoolArr size = 2 ( true, false )", Bytes(Header(2), 2, true, false)},
      {"ebs_ByteArr size = 1 ( 200 )", Bytes(Header(3), 1, uint8_t{200})},
      {"ebs_ShortArr size = 1 ( -2 )", Bytes(Header(13), 1, int16_t{-2})},
      {"ebs_Int64Arr size = 1 ( 5 )", Bytes(Header(35), 1, int64_t{5})},
      {"ebs_ComplexArr size = 1 ( ( 1 + i-2 ) )", Bytes(Header(5), 1, 1.f, -2.f)},
      {"ebs_AbsPhaseArr size = 2 ( 2 exp( 0.25PI i ) , 1 exp( -1PI i )  )",
       Bytes(Header(1), 2, 2.f, int16_t{8192}, 1.f, int16_t{-32768})},
      {"ebs_FloatArrArr size = 2 (\nebs_FloatArr size = 0 (  ), \nebs_FloatArr size = 0 (  ) )",
       Bytes(Header(8), 2, Header(7), 0, Header(7), 0)},
      {"ebs_StringArr 1.00\nsize = 2\n\"a\"\n\"\"\n", Bytes(Header(36), 100, 2, "a", '\0', '\0')},
      {"ebs_StringListObj \n\"a\"\nend_of_list\n", Bytes(Header(28), 0, 1, "a", '\0')},
      {"ebs_ObjectArr size = 2\nebs_ObjectRef to ebs_IntObj 1 \nebs_ObjectRef to NULL \n",
       Bytes(Header(22), 2, ref, null)},
      {"ebs_ObjectList \nebs_ObjectRef to ebs_IntObj 1 \nend_of_list\n", Bytes(Header(21), 1, ref)},
      {"ebs_ObjectFList \nebs_ObjectFRef to \"f\"\nebs_ObjectFRef to ebs_IntObj 1 \n"
       "ebs_ObjectFRef to NULL \nend_of_list\n",
       Bytes(Header(30), 3, Header(24), true, true, "f", '\0', Header(24), true, false, one,
             Header(24), false)},
      {"ebs_ObjectSet id = 4\nebs_ObjectRef to ebs_IntObj 1 \nend_of_list\n",
       Bytes(Header(32), Header(10), 1, 4, 1, ref)},
      {"ebs_ObjectISet 1.00\nfill merge size = 8\nblock size =    2\nsize =          2\n"
       "-3 = ebs_IntObj 1 \n5 = NULL\n",
       Bytes(Header(41), 100, 8, 2, 2, int64_t{-3}, ref, int64_t{5}, null)},
      {"ebs_ObjectSSet 1.00\nfill merge size = 1024\nblock size =    1\nsize =          1\n"
       "\"k\" = ebs_IntObj 1 \n",
       Bytes(Header(39), 100, 1024, 1, 1, "k", '\0', ref)},
      {"ebs_ObjectStack 1.00\n{\n\tarr =  ebs_ObjectArr size = 1\n\tebs_ObjectRef to NULL \n\n"
       "\tsize = 0\n\tlook ahead steps = 3\n}\n",
       Bytes(Header(47), 100, Header(22), 1, null, 0, 3)},
      {"ebs_IntAssoc \n5 = \"a\"\n2 = \"b c\"\nend_of_list\n",
       Bytes(Header(16), 2, "a\n", 5, "b c\n", 2)},
  };
}

TEST(StreamFormsTest, EachFormReadsAndRewritesAsTheOther) {
  for (const Form& form : WrittenForms()) {
    EXPECT_EQ(BinaryOf(*Parse<ebs_ObjectRef>(form.text)), form.binary) << form.text;
    EXPECT_EQ(TextOf(*Parse<ebs_ObjectRef>(form.binary)), form.text);
  }
}

TEST(StreamFormsTest, ReadersAcceptLooserForms) {
  const std::pair<std::string, std::string> cases[] = {
      {"ebs_IntArr ( 1 2, 3, )", "ebs_IntArr size = 3 ( 1, 2, 3 )"},
      {"ebs_ByteArr size = 2 ( 300, -1 )", "ebs_ByteArr size = 2 ( 44, 255 )"},
      {Bytes(Header(2), 1, '\7'), "ebs_BoolArr size = 1 ( true )"},
      {"ebs_StringObj \"cut", "ebs_StringObj \"cut\""},
      {"ebs_StringArr 1.00 { }", "ebs_StringArr 1.00 size = 0"},
      {R"(ebs_StringListObj size = 2 "a" "b")", R"(ebs_StringListObj { "a" "b" })"},
      {R"(ebs_StringListObj "a" "b" )", R"(ebs_StringListObj "a" "b" end_of_list)"},
      {"ebs_ObjectArr NULL ebs_IntObj 1 end_of_list", "ebs_ObjectArr size = 2 NULL ebs_IntObj 1"},
      {"ebs_ObjectList { ebs_IntObj 1", "ebs_ObjectList ebs_IntObj 1 end_of_list"},
      {"ebs_ObjectSet { id = 2 NULL id = 1 NULL }", "ebs_ObjectSet id = 1 NULL id = 2 NULL"},
      {Bytes('\0', '\4', 32, Header(10), 1, 4, Header(23), false), "ebs_ObjectSet id = 4 NULL"},
      {"ebs_ObjectISet 1.00 2 = NULL 1 = NULL end_of_list",
       "ebs_ObjectISet 1.00 block size = 1 size = 2 2 = NULL 1 = NULL"},
      {R"(ebs_ObjectISet 1.00 interpret { 1 = "s" 2 = -.5 3 = true 4 = '1' 5 = { NULL, NULL }
          6 = \ebs_IntObj 3 7 = ebs_IntObj 4 })",
       R"(ebs_ObjectISet 1.00 { 1 = ebs_StringObj "s" 2 = ebs_DoubleObj -0.5 3 = ebs_BoolObj true
          4 = ebs_StringObj "s" 5 = ebs_ObjectList { NULL NULL } 6 = ebs_IntObj 3 7 = ebs_IntObj 4 })"},
      {R"(ebs_ObjectSSet 1.00 interpret { "ab" = false "B" = 'a b' })",
       R"(ebs_ObjectSSet 1.00 { "B" = ebs_BoolObj 0 "ab" = ebs_BoolObj 0 })"},
      {"ebs_IntAssoc numberOfAssocs = 2\n1 = left eye\r\n0 = nose\n",
       R"(ebs_IntAssoc 1 = "left eye" 0 = "nose" end_of_list)"},
      {"ebs_IntAssoc 1 = a\n2 = \"b\"\nend_of_list", Bytes(Header(16), 2, "a\n", 1, "\"b\"\n", 2)},
      // The end of the stream closes a string in binary as in text.
      {Bytes(Header(27), "cut"), "ebs_StringObj \"cut\""},
      {"ebs_StringObj \"cut", "ebs_StringObj \"cut\""},
  };
  for (const auto& [loose, plain] : cases) {
    EXPECT_EQ(BinaryOf(Parse<ebs_ObjectRef>(loose)), BinaryOf(Parse<ebs_ObjectRef>(plain)))
        << loose;
  }
}

TEST(StreamFormsTest, MalformedDataSaysWhatIsWrong) {
  const std::pair<std::string, const char*> cases[] = {
      {"ebs_FloatArr ( 1 x )", "expected ')'"},
      {"ebs_IntArr ( 1 2", "expected ')'"},
      {"ebs_AbsPhaseArr size = 1 ( 2 exp(0.5PI i ) )", "expected 'exp( '"},
      {"ebs_DoubleArr ( 1 2 )", "expected 'size ='"},
      {"ebs_FloatArr size = -1 ( )", "count -1"},
      {"ebs_ObjectArr size = 2000000000", "count 2000000000"},
      {Bytes(Header(7), 2, 1.f), "count 2"},
      {Bytes(Header(21), -1), "count -1"},
      {Bytes(Header(28), 1, 0), "readBlock( esm_InStream& inA ): binary detection failed"},
      {"ebs_StringArr 1.00 { \"a\"", "expected '\"'"},
      {"ebs_ObjectList { 12 }",
       "Could not detect class ID.\nUnknown data format.\n...reading:\n12 }"},
      {"ebs_ObjectRef to junk\nmore", "format of ascii stream\nCurrent line read:\njunk"},
      {"ebs_ObjectFList { }", "unknown file format"},
      {"ebs_ObjectSet id = 1 NULL id = 1 NULL", "id = 1 is already in use"},
      {"ebs_ObjectISet 1.00 block size = 2 size = 2 5 = NULL 3 = NULL",
       "checkConsistency() const:\norder error: idArrE[ 1 ] = 3, idArrE[ 0 ] = 5"},
      {"ebs_ObjectISet 1.00 block size = 1 size = 2 5 = NULL 5 = NULL", "order error"},
      {"ebs_ObjectISet 1.00 block size = 2 size = 1 5 = NULL", "blockSizeE > size()"},
      {"ebs_ObjectISet 1.00 interpret 1 = 2", "must be enclosed in brackets '{ ... }'"},
      {"ebs_ObjectISet 1.00 interpret { 1 = '9' }", "Identifier '9' was not defined."},
      {"ebs_ObjectStack 1.00 { size = 1 }", "does not fit"},
      {"ebs_IntAssoc 1 = \"a\"", "expected '='"},
  };
  for (const auto& entry : cases) {
    EXPECT_TOOLKIT_ERROR(Parse<ebs_ObjectRef>(entry.first), entry.second) << entry.first;
  }
}

TEST(StreamFormsTest, ANestedObjectRefusesTruncationAndSurvivesDamage) {
  ebs_ObjectArr inner;
  for (const Form& form : WrittenForms()) inner.append(Parse<ebs_ObjectRef>(form.binary));
  const ebs_ObjectRef nested = inner;
  const WarningRecorder quiet;
  const auto tryToRead = [](const std::string& bytes) {
    return ErrorOf([&] { Parse<ebs_ObjectRef>(bytes); });
  };
  ForEachTruncation(BinaryOf(nested),
                    [&](const std::string& part) { EXPECT_NE(tryToRead(part), "no error"); });
  ForEachBitFlip(BinaryOf(nested), tryToRead, 2000);
  ForEachDamagedCopy(TextOf(nested), tryToRead, 1000);
}

TEST(StreamFormsTest, ObjectsConvertToAndFromStringsAndBytes) {
  ebs_IntArr values;
  values.readText("ebs_IntArr ( 4 )");
  ebs_String text;
  values.writeText(text);
  EXPECT_EQ(text.str(), "ebs_IntArr size = 1 ( 4 )");
  ebs_ByteArr bytes;
  values.writeBytes(bytes, esm_IO_BINARY);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Bytes(Header(10), 1, 4));
}

}  // namespace
}  // namespace pictor
