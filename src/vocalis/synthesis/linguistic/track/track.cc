#include "vocalis/synthesis/linguistic/track/track.h"

#include <cmath>

#include "base/strings.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/file_utils.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {
namespace {

constexpr int kMissing = -1;

std::string Header(const Track& track, const char* data_type) {
  return base::FormatToString(
      "EST_File Track\nDataType %s\nNumFrames %d\nNumChannels %d\nFrameShift %.9f\n"
      "VoicingEnabled %s\nEST_Header_End\n",
      data_type, track.num_frames(), track.num_channels(), track.frame_shift(),
      track.voicing_enabled() ? "true" : "false");
}

// What the header of a stored track says.
struct TrackHeader {
  int num_frames = kMissing;
  int num_channels = kMissing;
  std::string data_type;
  bool voicing_enabled = false;
  float frame_shift = 0;
};

bool AtEnd(const tts::FileResource& file) { return file.eof() || file.remaining() == 0; }

// Reads key-value pairs up to "EST_Header_End"; unknown keys are skipped.
bool ReadHeader(tts::FileResource& file, TrackHeader* header) {
  while (!AtEnd(file)) {
    const std::string key = ReadToken(file);
    if (key == "EST_Header_End") break;
    if (key == "EST_File") {
      ReadToken(file);
    } else if (key == "DataType") {
      header->data_type = ReadToken(file);
    } else if (key == "NumFrames") {
      header->num_frames = StringToInt(ReadToken(file));
    } else if (key == "NumChannels") {
      header->num_channels = StringToInt(ReadToken(file));
    } else if (key == "VoicingEnabled") {
      header->voicing_enabled = ReadToken(file) == "true";
    } else if (key == "FrameShift") {
      header->frame_shift = static_cast<float>(StringToDouble(ReadToken(file)));
    }
  }
  if (AtEnd(file)) {
    FENRA_LOG_ERROR("Unexpected end of file while loading track");
    return false;
  }
  return true;
}

bool CheckHeader(const TrackHeader& header, int64_t bytes_left) {
  if (header.num_frames == kMissing) {
    FENRA_LOG_ERROR("NumFrames was not found in the track header");
    return false;
  }
  if (header.num_channels == kMissing) {
    FENRA_LOG_ERROR("NumChannels was not found in the track header");
    return false;
  }
  if (header.data_type != "binary2") {
    FENRA_LOG_ERROR("Track is not binary2 format data");
    return false;
  }
  if (header.frame_shift < 0) {
    FENRA_LOG_ERROR("Invalid frame shift: %f", header.frame_shift);
    return false;
  }
  if (header.num_frames < 0 || header.num_channels < 0) {
    FENRA_LOG_ERROR("Invalid track size: %d frames of %d channels", header.num_frames,
                    header.num_channels);
    return false;
  }
  // The three blocks (times, perhaps voicing bytes, values) are checked against the file before
  // anything is allocated for them; a block that the file cuts short is reported as its read would
  // report it.
  const int64_t frames = header.num_frames;
  const int64_t time_bytes = 4 * frames;
  const int64_t voicing_bytes = header.voicing_enabled ? frames : 0;
  if (time_bytes > bytes_left) {
    FENRA_LOG_ERROR("Failed to read frames from track");
    return false;
  }
  if (voicing_bytes > bytes_left - time_bytes) {
    FENRA_LOG_ERROR("Failed to read (voicing) frames from track");
    return false;
  }
  if (frames != 0 && header.num_channels > (bytes_left - time_bytes - voicing_bytes) / 4 / frames) {
    FENRA_LOG_ERROR("Failed to read frames from track");
    return false;
  }
  return true;
}

}  // namespace

Track::Track(const Track& other)
    : num_frames_(other.num_frames_),
      num_channels_(other.num_channels_),
      values_(other.values_),
      voicing_(other.voicing_),
      voicing_enabled_(other.voicing_enabled_),
      frame_shift_(other.frame_shift_) {}

Track& Track::operator=(const Track& other) {
  num_frames_ = other.num_frames_;
  num_channels_ = other.num_channels_;
  values_ = other.values_;
  voicing_ = other.voicing_;
  voicing_enabled_ = other.voicing_enabled_;
  frame_shift_ = other.frame_shift_;
  return *this;
}

void Track::Resize(int frames, int channels) {
  if (frames != num_frames_) voicing_.resize(frames, true);
  values_.Resize(channels + 1, frames);
  num_frames_ = frames;
  num_channels_ = channels;
}

void Track::Clear() {
  num_frames_ = 0;
  num_channels_ = 0;
  frame_shift_ = 0;
  values_.Clear();
  voicing_.clear();
}

void Track::GetFrame(std::vector<double>* out, int frame) const {
  out->resize(num_channels_);
  for (int channel = 0; channel < num_channels_; ++channel) {
    (*out)[channel] = Value(frame, channel);
  }
}

int Track::FrameAtTime(float seconds) const {
  if (num_frames_ < 2) return num_frames_ - 1;
  int candidate = num_frames_ - 1;
  if (seconds < Time(candidate)) {
    // The first frame from 1 on whose time is above `seconds`.
    int low = 1;
    int high = num_frames_;
    for (;;) {
      const int middle = low + (high - low) / 2;
      if (middle == low) {
        candidate = middle;
        break;
      }
      if (seconds >= Time(middle)) {
        low = middle;
      } else if (seconds >= Time(middle - 1)) {
        candidate = middle;
        break;
      } else {
        high = middle;
      }
    }
  }
  return std::fabs(seconds - Time(candidate)) < std::fabs(seconds - Time(candidate - 1))
             ? candidate
             : candidate - 1;
}

bool Track::SetTimes(const float* times, int count) {
  if (count != num_frames_) {
    FENRA_LOG_ERROR("Track::SetTimes: input `times` has different number of frames (%d != %d)",
                    count, num_frames_);
    return false;
  }
  for (int frame = 1; frame < count; ++frame) {
    if (!(times[frame] > 0)) {
      FENRA_LOG_ERROR("Track::SetTimes: frame %d has the time %f, which is not positive", frame,
                      times[frame]);
      return false;
    }
  }
  for (int frame = 0; frame < count; ++frame) Time(frame) = times[frame];
  return true;
}

bool Track::SetVoicing(const std::vector<bool>& flags) {
  if (static_cast<int64_t>(flags.size()) != num_frames_) {
    FENRA_LOG_ERROR("Track::SetVoicing: input has different number of frames (%d != %d)",
                    static_cast<int>(flags.size()), num_frames_);
    return false;
  }
  voicing_ = flags;
  return true;
}

// Each block goes out in one write: the bytes are those of writing its elements one by one, and a
// short write fails the same way.
bool WriteTrack(const Track& track, tts::FileResource& file) {
  const std::string header = Header(track, "binary2");
  const int frames = track.num_frames();
  std::vector<float> times(frames);
  std::vector<uint8_t> voicing(frames);
  std::vector<float> values;
  values.reserve(size_t{static_cast<uint32_t>(frames)} * track.num_channels());
  for (int frame = 0; frame < frames; ++frame) {
    times[frame] = track.Time(frame);
    voicing[frame] = track.Voiced(frame);
    for (int channel = 0; channel < track.num_channels(); ++channel) {
      values.push_back(track.Value(frame, channel));
    }
  }
  const bool written =
      file.write(header.data(), 1, header.size()) == static_cast<int64_t>(header.size()) &&
      file.write(times.data(), 4, times.size()) == static_cast<int64_t>(times.size()) &&
      (!track.voicing_enabled() ||
       file.write(voicing.data(), 1, voicing.size()) == static_cast<int64_t>(voicing.size())) &&
      file.write(values.data(), 4, values.size()) == static_cast<int64_t>(values.size());
  if (!written) FENRA_LOG_ERROR("Failed to write to track file");
  return written;
}

bool ReadTrack(tts::FileResource& file, Track* track) {
  track->name_ = file.path();
  TrackHeader header;
  if (!ReadHeader(file, &header) || !CheckHeader(header, file.remaining())) return false;
  track->Resize(header.num_frames, header.num_channels);
  track->frame_shift_ = header.frame_shift;
  track->voicing_enabled_ = header.voicing_enabled;

  const int frames = header.num_frames;
  std::vector<float> times;
  if (!file.ReadVector(frames, &times)) {
    FENRA_LOG_ERROR("Failed to read frames from track");
    return false;
  }
  for (int frame = 0; frame < frames; ++frame) track->Time(frame) = times[frame];
  if (header.voicing_enabled) {
    std::vector<uint8_t> voicing;
    if (!file.ReadVector(frames, &voicing)) {
      FENRA_LOG_ERROR("Failed to read (voicing) frames from track");
      return false;
    }
    for (int frame = 0; frame < frames; ++frame) track->SetVoiced(frame, voicing[frame] != 0);
  } else {
    for (int frame = 0; frame < frames; ++frame) track->SetVoiced(frame, true);
  }
  std::vector<float> values;
  const int channels = header.num_channels;
  if (!file.ReadVector(int64_t{frames} * channels, &values)) {
    FENRA_LOG_ERROR("Failed to read frames from track");
    return false;
  }
  for (int frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) {
      track->Value(frame, channel) =
          values[size_t{static_cast<uint32_t>(frame)} * channels + channel];
    }
  }
  return true;
}

std::string TrackHeaderText(const Track& track) { return Header(track, "ascii"); }

std::string TrackToText(const Track& track, int decimals) {
  std::string text = TrackHeaderText(track);
  for (int frame = 0; frame < track.num_frames(); ++frame) {
    text += base::FormatToString("%.9f %d", track.Time(frame), track.Voiced(frame) ? 1 : 0);
    for (int channel = 0; channel < track.num_channels(); ++channel) {
      text += base::FormatToString(" %.*f", decimals, track.Value(frame, channel));
    }
    text += '\n';
  }
  return text;
}

}  // namespace speech::fenra
