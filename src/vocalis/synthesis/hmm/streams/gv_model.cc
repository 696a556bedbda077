#include "vocalis/synthesis/hmm/streams/gv_model.h"

#include <cmath>

#include "base/bytes.h"
#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {
namespace {

bool ReadDoubles(tts::FileResource& file, std::vector<double>* values) {
  for (double& value : *values) {
    char bytes[sizeof(double)];
    if (file.read(bytes, 1, sizeof bytes) != sizeof bytes) return false;
    value = base::LoadLittleEndian<double>(bytes);
  }
  return true;
}

bool WriteDoubles(const std::vector<double>& values, tts::FileResource& file) {
  for (double value : values) {
    char bytes[sizeof(double)];
    base::StoreLittleEndian(value, bytes);
    if (file.write(bytes, 1, sizeof bytes) != sizeof bytes) return false;
  }
  return true;
}

}  // namespace

bool GvModel::Read(tts::FileResource& file) {
  char bytes[sizeof(int32_t)];
  if (file.read(bytes, 1, sizeof bytes) != sizeof bytes) return false;
  const int32_t dimension = base::LoadLittleEndian<int32_t>(bytes);
  // Refuse a count that the rest of the file cannot hold before allocating for it.
  const int64_t left = file.remaining();
  if (dimension < 0 || int64_t{dimension} * 2 * sizeof(double) > left) return false;
  means.assign(dimension, 0);
  variances.assign(dimension, 0);
  if (!ReadDoubles(file, &means) || !ReadDoubles(file, &variances)) return false;
  // A value that is not finite, or a negative variance, would make the scaled trajectories NaN.
  for (int d = 0; d < dimension; ++d) {
    if (!std::isfinite(means[d]) || !std::isfinite(variances[d]) || variances[d] < 0) return false;
  }
  return true;
}

bool GvModel::Write(tts::FileResource& file) const {
  char bytes[sizeof(int32_t)];
  base::StoreLittleEndian(static_cast<int32_t>(dimension()), bytes);
  if (file.write(bytes, 1, sizeof bytes) != sizeof bytes) {
    FENRA_LOG_ERROR("Failed to write dimension");
    return false;
  }
  if (!WriteDoubles(means, file)) {
    FENRA_LOG_ERROR("Failed to write mean");
    return false;
  }
  if (!WriteDoubles(variances, file)) {
    FENRA_LOG_ERROR("Failed to write variance");
    return false;
  }
  return true;
}

bool GvModel::Equals(const GvModel& other, double tolerance) const {
  if (dimension() != other.dimension() || variances.size() != other.variances.size()) {
    FENRA_LOG_INFO("Different sizes (%d, %d)", dimension(), other.dimension());
    return false;
  }
  bool equal = true;
  for (int i = 0; i < dimension(); ++i) {
    if (!(std::fabs(means[i] - other.means[i]) <= tolerance)) {
      FENRA_LOG_DEBUG("Mean coeff %d differs, %f vs %f", i, means[i], other.means[i]);
      equal = false;
    }
    if (!(std::fabs(variances[i] - other.variances[i]) <= tolerance)) {
      FENRA_LOG_DEBUG("Variance coeff %d differs, %f vs %f", i, variances[i], other.variances[i]);
      equal = false;
    }
  }
  return equal;
}

}  // namespace speech::fenra::hmm
