#include "pictor/face_toolkit/vfr/cluster_relators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "tests/support/face_toolkit/clusters/planted_clusters.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Answers a fixed similarity, whatever it is given.
class FixedClusterRelator : public evc_ClusterRelator {
  EBS_CLASS(FixedClusterRelator, evc_ClusterRelator);

 public:
  FixedClusterRelator() = default;
  float sim(const evc_Relator&, const ebs_ObjectCollection&,
            const ebs_ObjectCollection&) const override {
    return valueE;
  }
  float sim(const evc_Relator&, const evc_Cue&, const ebs_ObjectCollection&) const override {
    return valueE;
  }
  float valueE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(FixedClusterRelator);
void FixedClusterRelator::describe(ebs_Schema<Self>&) {}

namespace {

using test_support::MakeTableCues;
using test_support::TableCues;

// Cues 0 .. size1 - 1 form the first cluster, the next size2 the second; every cross pair has the
// similarity (i + j) % 7 / 10.
struct TwoClusters {
  TwoClusters(int32_t size1, int32_t size2) : table(MakeTableCues(size1 + size2)) {
    for (int32_t i = 0; i < size1; ++i) first.append().share(table.cues.objectPtrAt(i));
    for (int32_t j = 0; j < size2; ++j) second.append().share(table.cues.objectPtrAt(size1 + j));
    for (int32_t i = 0; i < size1; ++i) {
      for (int32_t j = 0; j < size2; ++j) {
        const float sim = (i + j) % 7 / 10.0f;
        table.relator.set(i, size1 + j, sim);
        exactSum += sim;
      }
    }
  }
  double exactMean() const { return exactSum / (double(first.size()) * second.size()); }

  TableCues table;
  ebs_ObjectArr first;
  ebs_ObjectArr second;
  double exactSum = 0;
};

TEST(StdClusterRelator, ComparesAllPairsBelowTheCapAndASampleFromIt) {
  vfr_StdClusterRelator relator;
  relator.compareClustersNormE = vfr_SIM_NORM_AVG;

  TwoClusters below(99, 101);  // 9999 pairs: all of them
  EXPECT_FLOAT_EQ(relator.sim(below.table.relator, below.first, below.second),
                  static_cast<float>(below.exactMean()));
  EXPECT_EQ(below.table.relator.callsE, 9999);

  TwoClusters at(100, 100);  // 10000 pairs: 10000 drawn at random, the same at every call
  const float sampled = relator.sim(at.table.relator, at.first, at.second);
  EXPECT_EQ(at.table.relator.callsE, 10000);
  EXPECT_NE(sampled, static_cast<float>(at.exactMean()));
  EXPECT_NEAR(sampled, at.exactMean(), 0.01);
  EXPECT_EQ(relator.sim(at.table.relator, at.first, at.second), sampled);

  relator.compareClustersPairsCapE = vfr_StdClusterRelator::kNoCap;
  EXPECT_FLOAT_EQ(relator.sim(at.table.relator, at.first, at.second),
                  static_cast<float>(at.exactMean()));
}

TEST(StdClusterRelator, DrawsItsSampleWithTheMinimalStandardStep) {
  // The sample worked out here: x * 16807 mod (2^31 - 1), twice per pair, from 0 taken as 1.
  const auto step = [](uint64_t x) {
    x = std::min<uint64_t>(std::max<uint64_t>(x, 1), 0x7FFFFFFE);
    return x * 16807 % 2147483647;
  };
  TwoClusters clusters(30, 40);
  vfr_StdClusterRelator relator;
  relator.compareClustersPairsCapE = 500;
  uint64_t state = 0;
  double sum = 0;
  double squares = 0;
  for (int32_t k = 0; k < 500; ++k) {
    const uint64_t a = step(state);
    const uint64_t b = step(a);
    state = b;
    const float sim =
        clusters.table.relator.get(int32_t(a * 30 / 2147483647), 30 + int32_t(b * 40 / 2147483647));
    sum += sim;
    squares += double{sim} * sim;
  }
  EXPECT_EQ(relator.sim(clusters.table.relator, clusters.first, clusters.second),
            static_cast<float>(std::sqrt(squares / 500)));
  relator.compareClustersNormE = vfr_SIM_NORM_AVG;
  EXPECT_EQ(relator.sim(clusters.table.relator, clusters.first, clusters.second),
            static_cast<float>(sum / 500));
}

TEST(StdClusterRelator, CombinesByEachNorm) {
  TableCues table = MakeTableCues(3);
  table.relator.set(0, 1, -0.2f);
  table.relator.set(0, 2, -0.4f);
  ebs_ObjectArr cluster;
  cluster.append().share(table.cues.objectPtrAt(1));
  cluster.append().share(table.cues.objectPtrAt(2));
  const evc_Cue& probe = table.cues.object<evc_Cue>(0);

  vfr_StdClusterRelator relator;
  const struct {
    vfr_SimNorm norm;
    float expected;
  } cases[] = {{vfr_SIM_NORM_MAX, 0.0f},  // the largest, but at least 0
               {vfr_SIM_NORM_AVG, -0.3f},
               {vfr_SIM_NORM_RMS, std::sqrt(0.1f)},
               {static_cast<vfr_SimNorm>(7), 0.0f}};
  for (const auto& c : cases) {
    relator.compareToClusterNormE = c.norm;
    EXPECT_FLOAT_EQ(relator.sim(table.relator, probe, cluster), c.expected) << c.norm;
  }
  const ebs_ObjectArr empty;
  EXPECT_EQ(relator.sim(table.relator, probe, empty), 0.0f);
  EXPECT_EQ(relator.sim(table.relator, empty, cluster), 0.0f);
}

TEST(StdClusterRelator, StoresNormsByName) {
  vfr_StdClusterRelator relator;
  relator.compareClustersPairsCapE = -1;
  const std::string text = test_support::TextOf(relator);
  EXPECT_NE(text.find("compare clusters pairs cap = -1\n"
                      "compare clusters norm =      vfr_SIM_NORM_RMS\n"
                      "compare to cluster norm =    vfr_SIM_NORM_MAX\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(test_support::Parse<vfr_StdClusterRelator>(text).compareClustersPairsCapE, -1);
  EXPECT_STREQ(vfr_name(vfr_SIM_NORM_AVG), "vfr_SIM_NORM_AVG");
  EXPECT_EQ(vfr_simNorm("vfr_SIM_NORM_RMS"), vfr_SIM_NORM_RMS);
  EXPECT_TOOLKIT_ERROR(vfr_name(static_cast<vfr_SimNorm>(3)), "unhandled type value '3'");
  EXPECT_TOOLKIT_ERROR(vfr_simNorm("RMS"), "could not parse 'RMS'");
}

TEST(SimMapClusterRelator, LiftsMostInsideTheBandAndLessForLargeClusters) {
  vfr_SimMapClusterRelator relator;
  relator.applyToCompareToClusterE = true;
  relator.aE = 0.2f;
  relator.bE = 0.05f;
  relator.tMinE = 0.3f;
  relator.tMaxE = 0.7f;
  FixedClusterRelator& inner = relator.clusterRelatorE.create<FixedClusterRelator>();
  TableCues table = MakeTableCues(1);
  const evc_Cue& probe = table.cues.object<evc_Cue>(0);
  ebs_ObjectArr hundred;
  for (int i = 0; i < 100; ++i) hundred.append();
  ebs_ObjectArr fiveThousand;
  for (int i = 0; i < 5000; ++i) fiveThousand.append();

  // A cluster of 100: the lift is 0.2 - 0.05 * 2 = 0.1 inside [0.3, 0.7].
  const struct {
    float inner;
    float expected;
  } cases[] = {{0.5f, 0.6f}, {0.15f, 0.2f}, {0.85f, 0.9f}};
  for (const auto& c : cases) {
    inner.valueE = c.inner;
    EXPECT_FLOAT_EQ(relator.sim(table.relator, probe, hundred), c.expected) << c.inner;
  }
  inner.valueE = 0.5f;  // the size is capped at 1000: 0.2 - 0.05 * 3
  EXPECT_FLOAT_EQ(relator.sim(table.relator, probe, fiveThousand), 0.55f);
  inner.valueE = -0.5f;  // nothing to fall to below t min 0
  relator.tMinE = 0;
  EXPECT_FLOAT_EQ(relator.sim(table.relator, probe, hundred), -0.5f);
  relator.tMinE = -0.25f;  // a negative t min still scales: 0.1 * -0.5 / -0.25
  EXPECT_FLOAT_EQ(relator.sim(table.relator, probe, hundred), -0.3f);
  relator.tMinE = 0;
  // Nor above a t max of 1, which consistent settings with a = b = 0 allow: 0 / 0 gave no number.
  relator.aE = 0;
  relator.bE = 0;
  relator.tMaxE = 1;
  inner.valueE = 1.5f;
  EXPECT_FLOAT_EQ(relator.sim(table.relator, probe, hundred), 1.5f);
  inner.valueE = -0.5f;

  // Two clusters are lifted only when asked to.
  EXPECT_FLOAT_EQ(relator.sim(table.relator, hundred, hundred), -0.5f);
}

TEST(SimMapClusterRelator, ReadingChecksTheSettingsInOrder) {
  const std::string inner =
      "cluster relator = vfr_StdClusterRelator 1.00\n"
      "compare clusters pairs cap = 10000\n"
      "compare clusters norm = vfr_SIM_NORM_RMS\n"
      "compare to cluster norm = vfr_SIM_NORM_MAX\n";
  const auto text = [&](const char* relatorPart, const char* rest) {
    return std::string("vfr_SimMapClusterRelator 1.00\n") + relatorPart +
           "apply to compareClusters = false\napply to compareToCluster = true\n" + rest;
  };
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {text("cluster relator = NULL\n",
            "cluster size cap = 1000\na = 0.2\nb = 0.05\n"
            "t min = 0.3\nt max = 0.7\n"),
       "missing or incorrect clusterRelatorE"},
      {text(inner.c_str(), "cluster size cap = 0\na = 0.2\nb = 0.05\nt min = 0.3\nt max = 0.7\n"),
       "clusterSizeCapE < 1"},
      {text(inner.c_str(), "cluster size cap = 10\na = 0.2\nb = -1\nt min = 0.3\nt max = 0.7\n"),
       "bE < 0"},
      {text(inner.c_str(), "cluster size cap = 10\na = 0.5\nb = 0\nt min = 0.3\nt max = 0.7\n"),
       "tMaxE + aE > 1.0"},
      {text(inner.c_str(), "cluster size cap = 1000\na = 0.2\nb = 0.2\nt min = 0.3\nt max = 0.7\n"),
       "tMinE + aE - bE * log10( double( clusterSizeCapE ) ) < 0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_TOOLKIT_ERROR(test_support::Parse<vfr_SimMapClusterRelator>(c.text), c.error);
  }
  const auto read = test_support::Parse<vfr_SimMapClusterRelator>(text(
      inner.c_str(), "cluster size cap = 1000\na = 0.2\nb = 0.05\nt min = 0.3\nt max = 0.7\n"));
  EXPECT_TRUE(read.clusterRelatorE.as<vfr_StdClusterRelator>());
  EXPECT_FLOAT_EQ(read.bE, 0.05f);
}

}  // namespace
}  // namespace pictor
