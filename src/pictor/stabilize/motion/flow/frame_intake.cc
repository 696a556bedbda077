#include "pictor/stabilize/motion/flow/frame_intake.h"

#include "base/logging.h"
#include "pictor/stabilize/motion/support/image_ops.h"

namespace video::stabilization {
namespace {

using Options = RegionFlowComputationOptions;

struct Format {
  const char* name;
  int channels;
  int conversion_to_grey;
};

const Format& Describe(Options::ImageFormat format) {
  static constexpr Format kFormats[] = {{"GRAYSCALE", 1, -1},
                                        {"RGB", 3, cv::COLOR_RGB2GRAY},
                                        {"RGBA", 4, cv::COLOR_RGBA2GRAY},
                                        {"BGR", 3, cv::COLOR_BGR2GRAY},
                                        {"BGRA", 4, cv::COLOR_BGRA2GRAY}};
  CHECK(Options::ImageFormat_IsValid(format));
  return kFormats[format - Options::FORMAT_GRAYSCALE];
}

void ResizeInto(const cvx::Mat& source, cvx::Size size, int interpolation, cvx::Mat* target) {
  target->create(size, source.type());
  cvx::resize(source, *target, size, 0, 0, interpolation);
}

}  // namespace

FrameIntake::FrameIntake(const Options& options, const FlowGeometry& geometry)
    : options_(options), geometry_(geometry), image_format_(options.image_format()) {}

bool FrameIntake::HasExpectedSize(const cvx::Mat& frame, const cvx::Mat& mask) const {
  const bool already_small = options_.downsample_mode() == Options::DOWNSAMPLE_TO_INPUT_SIZE;
  const cvx::Size expected = already_small ? geometry_.tracking_size : geometry_.input_size;
  if (frame.empty() || frame.size() != expected) {
    LOG(ERROR) << "Source input dimensions "
               << (already_small ? "incompatible with DOWNSAMPLE_TO_INPUT_SIZE"
                                 : "differ from those specified in the constructor");
    return false;
  }
  if (!mask.empty() && mask.size() != expected) {
    LOG(ERROR) << "Input mask dimensions incompatible with "
               << (already_small ? "DOWNSAMPLE_TO_INPUT_SIZE"
                                 : "those specified in the constructor");
    return false;
  }
  return true;
}

bool FrameIntake::Accepts(const cvx::Mat& frame, const cvx::Mat& mask) {
  if (!HasExpectedSize(frame, mask)) return false;
  // Every stage reads the frame and the mask as bytes; wider samples would be read as several
  // pixels each, past the rows' ends.
  CHECK(frame.depth() == CV_8U && mask.type() == CV_8UC1);

  if (frame.channels() == 1 && image_format_ != Options::FORMAT_GRAYSCALE) {
    LOG(WARNING) << "#channels = 1, but image_format was not set to FORMAT_GRAYSCALE. Assuming "
                 << "GRAYSCALE input.";
    image_format_ = Options::FORMAT_GRAYSCALE;
  }
  const Format& format = Describe(image_format_);
  if (frame.channels() != format.channels) {
    LOG(ERROR) << "Expecting " << format.channels << " channel input for " << format.name << ".";
    LOG(ERROR) << "Could not init frame.";
    return false;
  }
  return true;
}

void FrameIntake::InitFrame(const cvx::Mat& frame, const cvx::Mat& mask, FrameTrackingData* data) {
  if (geometry_.resizes_frames) {
    ResizeInto(frame, geometry_.tracking_size, cv::INTER_AREA, &resized_frame_);
  }
  const cvx::Mat& source = geometry_.resizes_frames ? resized_frame_ : frame;

  if (mask.empty()) {
    data->mask.release();
  } else {
    ResizeInto(mask, geometry_.tracking_size, cv::INTER_NEAREST, &data->mask);
  }

  const Options::VisualConsistencyOptions& consistency = options_.visual_consistency_options();
  // Without a side no tiny image can be made; the first pair then fails its check that the tiny
  // image has pixels, as it would with an image of no size.
  if (const int side = consistency.tiny_image_dimension();
      consistency.compute_consistency() && side > 0) {
    ResizeInto(source, {side, side}, cv::INTER_AREA, &data->tiny_image);
  }

  cvx::Mat& grey = data->frame.pixels;
  data->frame.pyramid_levels = 0;
  if (source.channels() == 1) {
    source.copyTo(grey);
  } else {
    cvx::convertColor(source, grey, Describe(image_format_).conversion_to_grey);
  }
  if (options_.histogram_equalization()) cvx::equalizeHistogram(grey, grey);
  if (options_.gain_correction()) data->mean_intensity = cvx::mean(grey)[0];
}

}  // namespace video::stabilization
