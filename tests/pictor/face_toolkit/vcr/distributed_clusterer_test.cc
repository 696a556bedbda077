#include "pictor/face_toolkit/vcr/distributed_clusterer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/vcr/face_clusterer.h"
#include "tests/support/face_toolkit/clusters/expect_recovered.h"
#include "tests/support/face_toolkit/clusters/planted_clusters.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Cuts each job into parts, runs them into results that travel through a binary stream, as they
// would to another process, and merges them in reverse order.
class SplittingProcessor : public ebs_Processor {
  EBS_CLASS(SplittingProcessor, ebs_Processor);

 public:
  SplittingProcessor() = default;

  bool process(const ebs_Job& job, ebs_JobResult& result) const override {
    if (partsE == 0) return false;
    for (int64_t p = partsE - 1; p >= 0; --p) {
      vcr_DistributedClustererJob part;
      job.createPartialJob(p, partsE, part);
      vcr_DistributedClustererJobResult partResult;
      part.runWhole(partResult);
      auto travelled = test_support::Parse<vcr_DistributedClustererJobResult>(
          test_support::BinaryOf(partResult));
      travelled.mergeToAndReset(result);
    }
    return true;
  }

  int64_t partsE = 1;
};

EBS_DEFINE_UNLISTED_CLASS(SplittingProcessor);
void SplittingProcessor::describe(ebs_Schema<Self>&) {}

namespace {

using test_support::MakePlantedClusters;
using test_support::MakeTableCues;
using test_support::TableCues;

using test_support::CueInfosOf;
using test_support::OutClusterIds;

vcr_CueInfoBase Base(const TableCues& cues) {
  vcr_CueInfoBase base;
  base.relatorE = &cues.relator;
  base.create(CueInfosOf(cues.cues), vcr_INCL_ALL);
  return base;
}

TEST(DistributedClusterer, RecoversPlantedClustersWhateverTheSplitIntoJobs) {
  const auto planted = MakePlantedClusters({14, 10, 7, 6, 3}, 5);
  SplittingProcessor processor;
  for (const int64_t parts : {0, 1, 3, 7}) {  // 0: no processor
    processor.partsE = parts;
    vcr_DistributedClusterer clusterer;
    if (parts > 0) clusterer.setProcessor(&processor);
    test_support::ExpectRecoversPlantedClusters(clusterer, planted, parts);
  }
}

TEST(DistributedClusterer, AgreesWithTheFaceClusterer) {
  const auto planted = MakePlantedClusters({9, 8, 6, 2, 1, 1}, 9);
  evc_CueInfoArr distributed = CueInfosOf(planted.cues);
  evc_CueInfoArr bounded = CueInfosOf(planted.cues);
  // Repel ids that never meet switch to the full growth without changing the clusters.
  for (evc_CueInfoArr* infos : {&distributed, &bounded}) {
    (*infos)[24].inRepelIdE = (*infos)[25].inRepelIdE = 4;
  }
  vcr_DistributedClusterer().createClusters(planted.relator, -1, distributed);
  vcr_Clusterer().createClusters(planted.relator, -1, bounded);
  EXPECT_EQ(OutClusterIds(distributed), OutClusterIds(bounded));
}

TEST(DistributedClusterer, FailsWithItsProcessor) {
  TableCues cues = MakeTableCues(3, 0.9f);
  SplittingProcessor refusing;
  refusing.partsE = 0;
  vcr_DistributedClusterer clusterer;
  clusterer.setProcessor(&refusing);
  evc_CueInfoArr infos = CueInfosOf(cues.cues, {0, 0, 2});
  EXPECT_EQ(clusterer.createClusters(cues.relator, -1, infos), -1);
  EXPECT_EQ(clusterer.assignClusters(cues.relator, -1, infos), -1);
  EXPECT_EQ(infos[2].outClusterIdE, 2);
  EXPECT_EQ(infos[0].outClusterIdE, 0);

  clusterer.setMemoryLimit(-1);
  EXPECT_EQ(clusterer.memoryLimit(), -1);
  EXPECT_TOOLKIT_ERROR(clusterer.setMemoryLimit(1000), "memory limit is not supported");
  EXPECT_TOOLKIT_ERROR(clusterer.setMinEfficiency(0.5f), "not supported");
  EXPECT_EQ(clusterer.efficiency(), 1.0f);
}

TEST(ClustererCache, SplitsTheTriangleIntoBandsOfEqualWork) {
  TableCues cues = MakeTableCues(100, 0.9f);
  const vcr_CueInfoBase base = Base(cues);
  std::vector<vcr_ClustererCache> parts(4);
  std::vector<int32_t> offsets;
  std::vector<int32_t> rows;
  for (int32_t p = 0; p < 4; ++p) {
    parts[p].createPartialCache(0.7f, base, p, 4);
    offsets.push_back(parts[p].cachedOffset());
    rows.push_back(parts[p].cachedRows());
  }
  EXPECT_EQ(offsets, (std::vector<int32_t>{0, 50, 70, 86}));
  EXPECT_EQ(rows, (std::vector<int32_t>{50, 20, 16, 14}));

  vcr_ClustererCache whole;
  vcr_ClustererCache again = parts[2];
  for (const int32_t p : {2, 0, 3}) whole.mergeFrom(parts[p]);
  EXPECT_FALSE(whole.isComplete());
  EXPECT_TOOLKIT_ERROR(whole.symmetrize(), "cache is incomplete");
  whole.mergeFrom(parts[1]);
  whole.mergeFrom(parts[1]);  // emptied by the first merge
  whole.mergeFrom(again);     // replaces rows, counts none again
  EXPECT_TRUE(whole.isComplete());
  whole.symmetrize();
  EXPECT_EQ(whole.cachedValues(), 100 * 99);
  int32_t previous = -1;
  for (const vcr_IdxSim& pair : whole.row(50)) {
    EXPECT_GT(pair.idxE, previous);
    previous = pair.idxE;
  }
  EXPECT_EQ(previous, 99);

  vcr_ClustererCache beyond;
  beyond.createPartialCache(0.7f, base, 3, 4);
  EXPECT_TOOLKIT_ERROR(beyond.createPartialCache(0.7f, base, 4, 4), "partIndexA (4) >= partsA (4)");
  EXPECT_TOOLKIT_ERROR(beyond.createPartialCache(0.7f, base, 0, -4),
                       "partIndexA (0) >= partsA (-4)");
  // A part before the first has no band, whatever the count.
  for (const int64_t parts : {4, 0, -4}) {
    EXPECT_TOOLKIT_ERROR(beyond.createPartialCache(0.7f, base, -5, parts), "partIndexA (-5) < 0");
  }
}

TEST(ClustererCache, RefusesAStreamedRowThatIndexesNoRecord) {
  TableCues cues = MakeTableCues(3, 0.9f);
  vcr_ClustererCache cache;
  cache.createPartialCache(0.7f, Base(cues), 0, 1);
  const std::string text = test_support::TextOf(cache);
  EXPECT_EQ(test_support::Parse<vcr_ClustererCache>(text).cachedRows(), 3);
  std::string bad = text;
  bad.replace(bad.find("( 1, "), 5, "( 7, ");
  EXPECT_TOOLKIT_ERROR(test_support::Parse<vcr_ClustererCache>(bad),
                       "index 7 in row 2 is out of range [0, 2]");

  // A band that claims more rows than its data holds gets no rows written past its data.
  vcr_ClustererCache empty;
  std::string claims = test_support::TextOf(empty);
  for (const char* label : {"rows =                    ", "cached rows =             "}) {
    const size_t at = claims.find(label) + std::string(label).size();
    claims.replace(at, 1, "3");
  }
  vcr_ClustererCache hollow = test_support::Parse<vcr_ClustererCache>(claims);
  ASSERT_EQ(hollow.cachedRows(), 3);
  EXPECT_TOOLKIT_ERROR(hollow.createRawCache(0.7f, Base(cues), 0, 3),
                       "row range outside target data range");
}

TEST(ClustererCache, MergesOnlyBandsWithinItsRows) {
  TableCues cues = MakeTableCues(3, 0.9f);
  vcr_ClustererCache band;
  band.createPartialCache(0.7f, Base(cues), 1, 2);  // row 2 alone
  ASSERT_EQ(band.cachedOffset(), 2);
  const std::string text = test_support::TextOf(band);

  // The band moved one row down, past the last record; and the band with an empty element
  // appended after its row: neither is taken over.
  const std::string offsetLabel = "cached offset =           ";
  std::string moved = text;
  moved.replace(moved.find(offsetLabel) + offsetLabel.size(), 1, "3");
  std::string appended = text;
  appended.replace(appended.find("ebs_ObjectArr size = 1"), 22, "ebs_ObjectArr size = 2");
  appended.insert(appended.rfind("}"), "NULL\n");
  for (const std::string& form : {moved, appended}) {
    SCOPED_TRACE(form);
    vcr_ClustererCache partial = test_support::Parse<vcr_ClustererCache>(form);
    vcr_ClustererCache whole;
    EXPECT_TOOLKIT_ERROR(whole.mergeFrom(partial), "Row index (3) out of range [0, 2]");
  }

  // A full-size cache shares only the elements that hold rows: an empty one past them is none.
  vcr_ClustererCache all;
  all.createPartialCache(0.7f, Base(cues), 0, 1);
  vcr_ClustererCache full;
  full.mergeFrom(all);
  std::string padded = test_support::TextOf(full);
  padded.replace(padded.find("ebs_ObjectArr size = 3"), 22, "ebs_ObjectArr size = 4");
  padded.insert(padded.rfind("}"), "NULL\n");
  vcr_ClustererCache fullPartial = test_support::Parse<vcr_ClustererCache>(padded);
  vcr_ClustererCache whole;
  whole.mergeFrom(fullPartial);
  EXPECT_TRUE(whole.isComplete());
  EXPECT_EQ(whole.cachedRows(), 3);
}

// A target read from a stream keeps its rows where its data holds them: a band that reaches past
// its rows, or a full-size cache with fewer elements than rows, takes no merged row.
TEST(ClustererCache, MergesIntoAStreamedTargetOnlyWhereItsDataFits) {
  TableCues cues = MakeTableCues(3, 0.9f);
  vcr_ClustererCache band;
  band.createPartialCache(0.7f, Base(cues), 1, 2);  // row 2 alone
  const std::string text = test_support::TextOf(band);
  const auto set = [&text](const std::string& field, const std::string& value) {
    std::string form = text;
    const size_t at = form.find(field);
    form.replace(at, form.find('\n', at) - at, field + value);
    return form;
  };
  const std::string beyond = set("cached offset =           ", "3");
  const std::string shortFull = set("merging =                 ", "true");
  for (const std::string& form : {beyond, shortFull}) {
    SCOPED_TRACE(form);
    vcr_ClustererCache target = test_support::Parse<vcr_ClustererCache>(form);
    vcr_ClustererCache partial;
    partial.createPartialCache(0.7f, Base(cues), 1, 2);
    EXPECT_TOOLKIT_ERROR(target.mergeFrom(partial), "data size mismatch");
  }
}

TEST(IdxSimArr, KeepsABoundedListInOrder) {
  vcr_IdxSimArr list;
  list.boundedInsert({1, 0.7f}, 2);
  list.boundedInsert({2, 0.5f}, 2);
  list.boundedInsert({3, 0.6f}, 2);  // replaces 0.5
  list.boundedInsert({4, 0.4f}, 2);  // changes nothing
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0], (vcr_IdxSim{3, 0.6f}));
  EXPECT_EQ(list[1], (vcr_IdxSim{1, 0.7f}));
  list.raise({3, 0.9f}, 2);
  EXPECT_EQ(list[1], (vcr_IdxSim{3, 0.9f}));
  EXPECT_EQ(list.pop(), (vcr_IdxSim{3, 0.9f}));
  vcr_IdxSimArr empty;
  empty.raise({1, 0.9f}, 2);
  EXPECT_TRUE(empty.empty());
  empty.boundedInsert({1, 0.9f}, 0);  // no room, and no smallest pair to replace
  EXPECT_TRUE(empty.empty());
}

TEST(IdxSimArr, WritesItsPairsOnOneLine) {
  vcr_IdxSimArr pairs;
  pairs.append({4, 0.5f});
  pairs.append({7, 0.25f});
  const std::string text = test_support::TextOf(pairs);
  EXPECT_EQ(text, "vcr_IdxSimArr 1.00\n{\n\tsize = 2 ( 4, 0.5) ( 7, 0.25) \n}\n");
  const auto read = test_support::Parse<vcr_IdxSimArr>(text);
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[1], (vcr_IdxSim{7, 0.25f}));
}

TEST(DistributedClustererJob, NumbersPartsAndChecksWhatItRuns) {
  TableCues cues = MakeTableCues(4, 0.9f);
  const vcr_CueInfoBase base = Base(cues);
  const vcr_DistributedClustererJob job(0.7f, base, "createClusters", nullptr, 0);
  EXPECT_EQ(job.jobId(),
            vcr_DistributedClustererJob(0.7000001f, base, "createClusters", nullptr, 0).jobId());
  EXPECT_NE(job.jobId(),
            vcr_DistributedClustererJob(0.7f, base, "mergeClusters", nullptr, 0).jobId());

  vcr_DistributedClustererJob fifth;
  job.createPartialJob(2, 5, fifth);
  vcr_DistributedClustererJob fifteenth;
  fifth.createPartialJob(1, 3, fifteenth);
  EXPECT_EQ(fifteenth.jobPartE, 7);
  EXPECT_EQ(fifteenth.jobPartsE, 15);
  EXPECT_DOUBLE_EQ(fifteenth.cost(), 16.0 / 15);

  vcr_DistributedClustererJobResult result;
  EXPECT_TOOLKIT_ERROR(job.run(2, 2, result), "partA '2' out of range [0, 1]");
  EXPECT_TOOLKIT_ERROR(job.run(0, 0, result), "partsA '0' <= 0");
  EXPECT_TOOLKIT_ERROR(vcr_DistributedClustererJob(0.7f, base, "x", nullptr, 0).run(0, 1, result),
                       "invalid cluster function (x)");

  vcr_DistributedClustererJobResult first;
  vcr_DistributedClustererJobResult second;
  job.run(0, 2, first);
  job.run(1, 2, second);
  vcr_DistributedClustererJobResult merged;
  first.mergeTo(merged);
  second.mergeTo(merged);
  EXPECT_TRUE(merged.cache().isComplete());
  vcr_DistributedClustererJobResult other;
  vcr_DistributedClustererJob(0.8f, base, "createClusters", nullptr, 0).run(0, 1, other);
  EXPECT_TOOLKIT_ERROR(other.mergeTo(merged), "job ids differ");
}

TEST(DistributedClustererJob, CopyOfAReadJobOwnsItsCues) {
  // Float cues and the base relator stream; the read job owns its cues and relator.
  ebs_ObjectArr cues;
  for (int32_t i = 0; i < 4; ++i) {
    evc_FloatCue cue;
    cue.vecE.append(i < 2 ? 1.0f : -1.0f);
    cue.vecE.append(0.1f * i);
    cues.append(ebs_ObjectRef(cue));
  }
  const evc_Relator relator;
  vcr_CueInfoBase base;
  base.relatorE = &relator;
  base.create(CueInfosOf(cues), vcr_INCL_ALL);
  const vcr_DistributedClustererJob job(0.5f, base, "createClusters", nullptr, 0);
  vcr_DistributedClustererJobResult direct;
  job.runWhole(direct);

  for (const auto form : {esm_IO_ASCII, esm_IO_BINARY}) {
    auto read = std::make_unique<vcr_DistributedClustererJob>(
        test_support::Parse<vcr_DistributedClustererJob>(test_support::Written(job, form)));
    EXPECT_EQ(read->jobId(), job.jobId());
    vcr_DistributedClustererJob copy;
    copy.assignFrom(*read);
    read.reset();
    vcr_DistributedClustererJobResult result;
    copy.runWhole(result);
    EXPECT_EQ(test_support::TextOf(result), test_support::TextOf(direct));
  }
}

}  // namespace
}  // namespace pictor
