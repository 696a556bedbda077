#include "pictor/face_toolkit/vfs/scalar_maps.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// (projection + 1) / 2, clamped to [0, 1].
float unitPosition(float projection) {
  const float position = (projection + 1) * 0.5f;
  if (position > 1) return 1;
  if (position < 0) return 0;
  return position;
}

// The nearest of the `count` cells, ties to even, as a 16-bit cell number.
int32_t cell(float position, int32_t count) {
  return static_cast<int16_t>(std::lrintf(position * (count - 1)));
}

}  // namespace

EBS_DEFINE_CLASS(vfs_CascadeMap);

void vfs_CascadeMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("map arr = ", &Self::mapArrE);
  s.field("thr arr = ", &Self::thrArrE);
}

float vfs_CascadeMap::map(const ets_FloatVec& vec) const {
  const int32_t stages = mapArrE.size();
  if (stages == 0) return 1;
  if (thrArrE.size() < stages) {
    throw ert_Error("%s:\n%i thresholds for %i stages",
                    "float vfs_CascadeMap::map( const ets_FloatVec& vecA ) const", thrArrE.size(),
                    stages);
  }
  float sum = 0;
  for (int32_t i = 0; i < stages; ++i) {
    const float margin = (mapArrE[i].object<ets_ScalarMap>().map(vec) - thrArrE[i]) * 0.5f;
    if (margin < 0) return (sum - stages) / stages;
    sum += margin;
  }
  return sum / stages;
}

EBS_DEFINE_CLASS(vfs_Hist2DScalarMap);

void vfs_Hist2DScalarMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("vx =         ", &Self::vxE);
  s.field("vy =         ", &Self::vyE);
  s.field("tx =         ", &Self::txE);
  s.field("ty =         ", &Self::tyE);
  s.field("conf image = ", &Self::confImageE);
}

float vfs_Hist2DScalarMap::map(const ets_FloatVec& vec) const {
  const int32_t width = confImageE.width();
  const int32_t height = confImageE.height();
  if (width == 0 || height == 0) {
    throw ert_Error("%s:\nconf image is empty",
                    "float vfs_Hist2DScalarMap::map( const ets_FloatVec& vecA ) const");
  }
  const int32_t column = cell(unitPosition(vxE * vec - txE), width);
  const int32_t row = cell(unitPosition(vyE * vec - tyE), height);
  // Cell numbers wrap at 16 bits: a table wider or higher than that cannot be read everywhere.
  if (column < 0 || column >= width || row < 0 || row >= height) {
    throw ert_Error("%s:\ncell (%i, %i) outside the %i x %i conf image",
                    "float vfs_Hist2DScalarMap::map( const ets_FloatVec& vecA ) const", column, row,
                    width, height);
  }
  return confImageE.row(row)[column] / 256.0f;
}

EBS_DEFINE_CLASS(vfs_KernelScalarMap);

void vfs_KernelScalarMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("kernel = ", &Self::kernelE);
  s.field("vec =    ", &Self::vecE);
}

float vfs_KernelScalarMap::map(const ets_FloatVec& vec) const {
  return kernelE.object<ets_ScalarRelation>().relation(vec, vecE);
}

}  // namespace pictor
