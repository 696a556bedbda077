#include "pictor/face_toolkit/epi/converters.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/epi/module_list.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(StatusCnvTest, ComputesTheNewStatusEvenOnCarriersNotApproved) {
  struct Case {
    uint32_t andMask, xorMask, before, after;
  };
  const Case cases[] = {
      {0xFFFFFFFF, 0, 0x81000005, 0x81000005},  // the defaults change nothing
      {0x7FFFFFFF, 0, 0x81000005, 0x01000005},  // clears the approved bit
      {0xFFFFFFFF, 0x80000000, 0x01000005, 0x81000005},
      {0xFFFFFFFF, 0x80000000, 0x81000005, 0x01000005},
      {0x0000FFFF, 0x00000100, 0x81000005, 0x00000105},
  };
  for (const Case& c : cases) {
    epi_StatusCnv converter;
    converter.statusAndE = c.andMask;
    converter.statusXorE = c.xorMask;
    epi_CommonDCR carrier;
    carrier.statusE = c.before;
    converter.in(carrier);
    EXPECT_EQ(converter.commonDCR().statusE.word(), c.after) << std::hex << c.before;
  }
}

TEST(StatusCnvTest, TextStreamRoundTrips) {
  epi_StatusCnv converter;
  converter.statusAndE = 0x7FFFFFFF;
  converter.statusXorE = 0x10;
  const std::string text = TextOf(converter);
  EXPECT_NE(text.find("epi_StatusCnv version = 2.00 \n"
                      "#new status = ( (old status) & (status and) ) ^ (status xor)\n"
                      "status AND = 0X7FFFFFFF"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("#### END OF epi_StatusCnv ####\n"), std::string::npos) << text;
  for (const std::string& bytes : {text, BinaryOf(converter)}) {
    const auto back = Parse<epi_StatusCnv>(bytes);
    EXPECT_EQ(back.statusAndE.word(), 0x7FFFFFFFu);
    EXPECT_EQ(back.statusXorE.word(), 0x10u);
    EXPECT_FALSE(back.processApprovedOnlyE);
  }
}

class CopyCnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    carrier.setObject(epi_USER1, ebs_FloatObj(1.5f));
    carrier.setObject(epi_USER2, ebs_FloatObj(7.0f));
    carrier.setObject(epi_USER3, ebs_IntObj(3));
  }

  float floatAt(uint32_t id) const {
    return ebs_checkedCast<ebs_FloatObj>(carrier.item(id)).valueE;
  }

  epi_CommonDCR carrier;
  epi_CopyCnv converter;
};

TEST_F(CopyCnvTest, CopyOverwritesAnObjectOfTheSameClassInPlace) {
  const ebs_ObjectPtr held = carrier.set(epi_USER2).ptr();
  converter.add(epi_CopyCnv::kCopy, epi_USER1, epi_USER2);
  converter.in(carrier);
  EXPECT_EQ(floatAt(epi_USER2), 1.5f);
  EXPECT_EQ(carrier.set(epi_USER2).ptr().get(), held.get());  // other holders see the change
  ebs_checkedCast<ebs_FloatObj>(carrier.item(epi_USER2)).valueE = 2;
  EXPECT_EQ(floatAt(epi_USER1), 1.5f);  // a deep copy
}

TEST_F(CopyCnvTest, CopyOntoAnotherClassReplacesTheItem) {
  converter.add(epi_CopyCnv::kCopy, epi_USER1, epi_USER3);
  converter.in(carrier);
  EXPECT_EQ(floatAt(epi_USER3), 1.5f);
}

TEST_F(CopyCnvTest, ReferenceSharesOneObjectUnderBothIds) {
  converter.add(epi_CopyCnv::kReference, epi_USER1, epi_USER3);
  converter.in(carrier);
  ebs_checkedCast<ebs_FloatObj>(carrier.item(epi_USER3)).valueE = 9;
  EXPECT_EQ(floatAt(epi_USER1), 9.0f);
}

TEST_F(CopyCnvTest, RemovalRunsInOrderAndIgnoresAbsentItems) {
  converter.add(epi_CopyCnv::kCopy, epi_USER1, epi_MAIN_CUE);
  converter.add(epi_CopyCnv::kCopy, epi_USER1, epi_UNUSED);
  converter.add(epi_CopyCnv::kCopy, epi_AGE, epi_UNUSED);
  carrier.approved(false);
  converter.in(carrier);
  EXPECT_FALSE(carrier.contains(epi_USER1));
  EXPECT_EQ(floatAt(epi_MAIN_CUE), 1.5f);
}

TEST_F(CopyCnvTest, AnAbsentSourceIsAnError) {
  converter.add(epi_CopyCnv::kCopy, epi_AGE, epi_USER1);
  EXPECT_NE(ErrorOf([&] { converter.in(carrier); }).find("epi_CopyCnv"), std::string::npos);
}

TEST(CopyCnvStreamTest, TextRoundTripsAndTakesLinesWithoutTo) {
  epi_CopyCnv converter;
  converter.add(epi_CopyCnv::kCopy, epi_USER1, epi_USER2);
  converter.add(epi_CopyCnv::kReference, epi_MAIN_BYTE_IMAGE, epi_TEMP_IMAGE);
  converter.add(epi_CopyCnv::kCopy, epi_USER3, epi_UNUSED);
  const std::string text = TextOf(converter);
  EXPECT_NE(text.find("epi_CopyCnv version = 2.00 \n"
                      "copy      epi_USER1\tto epi_USER2\n"
                      "reference epi_MAIN_BYTE_IMAGE\tto epi_TEMP_IMAGE\n"
                      "remove    epi_USER3\n"
                      "end_of_list\n"),
            std::string::npos)
      << text;
  for (const std::string& bytes : {text, BinaryOf(converter)}) {
    const auto back = Parse<epi_CopyCnv>(bytes);
    ASSERT_EQ(back.actionsE.size(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(back.actionsE[i] == converter.actionsE[i]) << i;
  }

  std::string withoutTo = text;
  withoutTo.replace(withoutTo.find("\tto "), 4, " ");
  const auto back = Parse<epi_CopyCnv>(withoutTo);
  ASSERT_EQ(back.actionsE.size(), 3);
  EXPECT_TRUE(back.actionsE[0] == converter.actionsE[0]);

  std::string unknown = text;
  unknown.replace(unknown.find("remove"), 6, "delete");
  EXPECT_NE(ErrorOf([&] { Parse<epi_CopyCnv>(unknown); }).find("unhandled command 'delete'"),
            std::string::npos);

  // A line that stops before its ids, and a list without its end, are named.
  const size_t removal = text.find("remove");
  std::string cut = text;
  cut.replace(removal, text.find('\n', removal) - removal, "copy epi_USER1");
  EXPECT_NE(ErrorOf([&] { Parse<epi_CopyCnv>(cut); }).find("missing item id after 'copy'"),
            std::string::npos);
  const std::string unended = text.substr(0, text.find("end_of_list"));
  EXPECT_NE(ErrorOf([&] {
              Parse<epi_CopyCnv>(unended);
            }).find("the action list ends without 'end_of_list'"),
            std::string::npos);
}

TEST(CopyCnvStreamTest, ShortActionsCannotBeWrittenAsTextAndDoNothingWhenRun) {
  epi_CopyCnv converter;
  converter.actionsE.append(ebs_IntArr{1, static_cast<int32_t>(epi_USER1)});
  EXPECT_NE(ErrorOf([&] { converter.convert(converter.actionsE[0]); }).find("has size '2' < 3"),
            std::string::npos);
  epi_CommonDCR carrier;
  carrier.setObject(epi_USER1, ebs_FloatObj(1));
  converter.in(carrier);
  EXPECT_TRUE(carrier.contains(epi_USER1));
}

TEST(ConverterTest, CreatedByClassId) {
  epi_ModulePtr status;
  status.create(ebs_ClassId(45079));
  EXPECT_STREQ(status->className(), "epi_StatusCnv");
  epi_ModulePtr copy;
  copy.create(ebs_ClassId(45059));
  EXPECT_STREQ(copy->className(), "epi_CopyCnv");
}

}  // namespace
}  // namespace pictor
