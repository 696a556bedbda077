// The member list, tried on classes that borrow rows of libraries which this program does not link.
#include "pictor/face_toolkit/ebs/schema.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

enum Mode : int32_t { kSlow = 1, kFast = 2 };

// Braced, with one key that is the start of another.
class vin_Net : public ebs_Object {
  EBS_CLASS(vin_Net, ebs_Object);

 public:
  vin_Net() = default;

  int32_t stepE = 1;
  struct {
    float size = 0.5f;
  } nestedE;
  Mode modeE = kSlow;
};

// Old layouts, a binary order of its own, hooks and a conversion.
class vin_FullLayer : public vin_Net {
  EBS_CLASS(vin_FullLayer, vin_Net);

 public:
  vin_FullLayer() = default;

  int32_t clippedE = 0;
  int32_t hitLimitE = 1;
  float deviationE = 0;
  ebs_ObjectRef mapE;
  int32_t rangeE = 0;
  int32_t scratchE = 0;
  bool preparedE = true;
};

// A base part that text may lack, and a hand-written stretch.
class epi_Module : public ebs_Object {
  EBS_CLASS(epi_Module, ebs_Object);

 public:
  epi_Module() = default;

  int32_t idE = 0;
  uint32_t maskE = 0;
};

class egc_GaborParam : public ebs_Object {
  EBS_VALUE_CLASS(egc_GaborParam, ebs_Object);
};

// The table has this class under ets_VectorMap too, which it lacks.
class ets_VectorMap : public ebs_Object {
  EBS_VALUE_CLASS(ets_VectorMap, ebs_Object);
};

class StandIn : public vin_Net {
  EBS_CLASS(StandIn, vin_Net);

 public:
  StandIn() = default;
};

EBS_DEFINE_CLASS(vin_Net);
EBS_DEFINE_CLASS(vin_FullLayer);
EBS_DEFINE_CLASS(epi_Module);
EBS_DEFINE_VALUE_CLASS(egc_GaborParam);
EBS_DEFINE_VALUE_CLASS(ets_VectorMap);
EBS_DEFINE_UNLISTED_CLASS(StandIn);

void vin_Net::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("step =      ", &Self::stepE);
  s.field(
      "step size = ", [](Self & self) -> auto& { return self.nestedE.size; });
  s.field("mode =      ", &Self::modeE);
  s.equalsDerived();
}

void vin_FullLayer::describe(ebs_Schema<Self>& s) {
  s.version(103);
  ebs_Field& clipped = s.field("clipped =   ", &Self::clippedE);
  s.dropped<bool>("pre filter =", [](Self&, bool used) {
     if (used) throw ert_Error("deprecated");
   }).until(102);
  s.dropped<float>("activity =").until(100);
  s.field("hit limit = ", &Self::hitLimitE).since(101);
  s.field("deviation = ", &Self::deviationE);
  s.binaryPlaceOf(clipped);
  s.field("map = ", &Self::mapE).optional();
  s.copied(&Self::rangeE);
  s.afterRead([](Self& self, int32_t version) { self.deviationE /= version <= 101 ? 2 : 1; });
  s.afterChange([](Self& self) { self.preparedE = false; });
  s.assignFrom<ebs_IntObj>([](Self& self, const ebs_IntObj& box) { self.hitLimitE = box.valueE; });
}

void epi_Module::describe(ebs_Schema<Self>& s) {
  s.text("\n");
  s.version(201, "epi_Module version =    ");
  s.field("id = ", &Self::idE);
  s.custom(
      "mask = ", [](const Self& self, esm_OutStream& out) { out.writeHex(self.maskE); },
      [](Self& self, esm_InStream& in) { in >> self.maskE; });
  s.reader([](Self& self, esm_InStream& in) {
    if (in.isText() && in.match("epi_Module bare")) return;
    self.readListed(in);
  });
  s.tightConvertText();
}

void egc_GaborParam::describe(ebs_Schema<Self>& s) { s.version(5, ebs_VersionForm::kLabelled); }
void ets_VectorMap::describe(ebs_Schema<Self>& s) { s.version(1234, ebs_VersionForm::kBareValue); }
void StandIn::describe(ebs_Schema<Self>&) {}

constexpr uint32_t kFullLayerId = 1 << 22 | 50 << 12 | 14;

vin_FullLayer SampleLayer() {
  vin_FullLayer layer;
  layer.stepE = 2;
  layer.modeE = kFast;
  layer.clippedE = 3;
  layer.hitLimitE = 4;
  layer.deviationE = 1.5f;
  layer.mapE = ebs_IntObj(9);
  return layer;
}

TEST(SchemaTest, WritesAndReadsBothFormsBaseFirst) {
  const std::string text =
      "vin_FullLayer 1.00\n{\n\tstep =      2\n\tstep size = 0.5\n\tmode =      2\n}\n"
      "1.03\nclipped =   3\nhit limit = 4\ndeviation = 1.5\nmap = ebs_ObjectRef to ebs_IntObj 9 \n";
  const std::string binary = Bytes(Header(kFullLayerId), 100, 2, 0.5f, 2, 103, 4, 1.5f, 3,
                                   Header(23), true, Header(26), 9);
  EXPECT_EQ(TextOf(SampleLayer()), text);
  EXPECT_EQ(BinaryOf(SampleLayer()), binary);
  EXPECT_EQ(BinaryOf(Parse<vin_FullLayer>(text)), binary);
  EXPECT_EQ(TextOf(Parse<vin_FullLayer>(binary)), text);
}

TEST(SchemaTest, BracedFieldsComeInAnyOrderOrNotAtAll) {
  const auto net = Parse<vin_Net>("vin_Net 1.00 { step size= 4 # note\n step   = 7 step = 8 }");
  EXPECT_EQ(net.stepE, 8);
  EXPECT_EQ(net.nestedE.size, 4);
  EXPECT_EQ(net.modeE, kSlow);
  EXPECT_TOOLKIT_ERROR(Parse<vin_Net>("vin_Net 1.00 {\n pace = 1 }"), "line 2:\n'}' expected");
  EXPECT_TOOLKIT_ERROR(Parse<vin_Net>("vin_Net 1.00 { step = 1"), "'}' expected");
}

TEST(SchemaTest, ReadsOldVersionsAndRefusesNewerOnes) {
  const std::string start = "vin_FullLayer 1.00 { } ";
  for (const std::string& data :
       {start + "1.00 clipped = 3 pre filter = false activity = 2 deviation = 5",
        Bytes(Header(kFullLayerId), 100, 1, 0.5f, 1, 100, false, 2.f, 5.f, 3, Header(23), false)}) {
    const auto layer = Parse<vin_FullLayer>(data);
    EXPECT_EQ(layer.clippedE, 3);
    EXPECT_EQ(layer.hitLimitE, 1);
    EXPECT_EQ(layer.deviationE, 2.5f);
    EXPECT_FALSE(layer.preparedE);
  }
  EXPECT_TOOLKIT_ERROR(Parse<vin_FullLayer>(start + "1.02 clipped = 0 pre filter = 1"),
                       "deprecated");
  EXPECT_TOOLKIT_ERROR(Parse<vin_FullLayer>(start + "1.04"),
                       "reading stream data into class 'vin_FullLayer'\nversion number '104' of "
                       "stream data is newer than version number '103' of class");
}

TEST(SchemaTest, HasEveryVersionForm) {
  EXPECT_EQ(TextOf(egc_GaborParam()), "egc_GaborParam egc_GaborParam version = 0.05\n");
  EXPECT_EQ(TextOf(ets_VectorMap()), "ets_VectorMap 12.34 ");
  EXPECT_EQ(TextOf(epi_Module()),
            "epi_Module \nepi_Module version =    2.01 \nid = 0\nmask = 0X0\n");
  EXPECT_EQ(BinaryOf(epi_Module()), Bytes(Header(45071), 201, 0, 0));

  EXPECT_NO_THROW(Parse<egc_GaborParam>(TextOf(egc_GaborParam())));
  EXPECT_NO_THROW(Parse<epi_Module>("epi_Module bare"));
  EXPECT_EQ(Parse<epi_Module>("epi_Module epi_Module version = 2.0 id = 1 mask = 0x1f").maskE, 31);
  EXPECT_TOOLKIT_ERROR(Parse<ets_VectorMap>("ets_VectorMap 12.35"),
                       "in class 'ets_VectorMap' of version '12.34':\nDetected data block with "
                       "higher version number '12.35'.");
}

TEST(SchemaTest, TheTwoVersionReadersParseDifferently) {
  const std::pair<const char*, int32_t> records[] = {{"1.0099999", 101}, {"1.5", 150}, {"2", 200}};
  for (const auto& [text, number] : records) {
    esm_InMemStream in(text);
    EXPECT_EQ(ebs_version(in, ebs_NoClass, 200, true), number);
  }
  EXPECT_EQ(Parse<ebs_Version>("1.5").number(), 105);
  EXPECT_TOOLKIT_ERROR(Parse<ebs_Version>("2"), "could not parse version number '2'");
}

TEST(SchemaTest, CopiesTakeListedMembersOnlyAndCloneReferences) {
  vin_FullLayer source = SampleLayer();
  source.nestedE.size = 8;
  source.rangeE = 5;
  source.scratchE = 6;

  const vin_FullLayer constructed = source;
  vin_FullLayer assigned;
  static_cast<vin_Net&>(assigned).assignFrom(source);
  const ebs_ObjectPtr clone = source.clone();
  for (const vin_FullLayer* copy :
       std::vector<const vin_FullLayer*>{&constructed, &assigned, clone.as<vin_FullLayer>()}) {
    EXPECT_EQ(TextOf(*copy), TextOf(source));
    EXPECT_NE(copy->mapE.get(), source.mapE.get());
    EXPECT_EQ(copy->rangeE, 5);
    EXPECT_EQ(copy->scratchE, 0);
    EXPECT_FALSE(copy->preparedE);
  }
}

TEST(SchemaTest, AssignmentChecksTheClass) {
  vin_FullLayer layer;
  layer = ebs_IntObj(7);
  EXPECT_EQ(layer.hitLimitE, 7);
  EXPECT_EQ(ErrorOf([&] { layer = vin_Net(); }),
            "ert_Error ebs_Object& vin_FullLayer::operator=( const ebs_Object& objectA ) : cannot "
            "convert class 'vin_Net&' into 'vin_FullLayer&'");
  EXPECT_TOOLKIT_ERROR(epi_Module() = layer, "objectA ): cannot convert class 'vin_FullLayer&'");
}

TEST(SchemaTest, CastsDoNotTrustTheTable) {
  const vin_Net net;
  ASSERT_TRUE(ebs_isKindOf(net, ets_VectorMap::staticClassId()));
  EXPECT_EQ(ebs_cast<ets_VectorMap>(&net), nullptr);
  EXPECT_TOOLKIT_ERROR(ets_VectorMap() = net, "cannot convert class");
  EXPECT_TOOLKIT_ERROR(ebs_ObjectRef(net).object<ets_VectorMap>(), "cannot cast");
}

TEST(SchemaTest, EqualityIsByClassOrByFamily) {
  EXPECT_TRUE(SampleLayer() == vin_Net());
  EXPECT_FALSE(vin_Net() == epi_Module());
  EXPECT_TRUE(epi_Module() == epi_Module());
  EXPECT_FALSE(ets_VectorMap() == vin_Net());
}

TEST(SchemaTest, AnUnlistedClassClones) {
  StandIn standIn;
  standIn.stepE = 3;
  EXPECT_EQ(ebs_ObjectRef(standIn).object<StandIn>().stepE, 3);
  EXPECT_TRUE(ebs_isKindOf(standIn, vin_Net::staticClassId()));
  EXPECT_FALSE(ebs_classExists("StandIn"));
}

}  // namespace
}  // namespace pictor
