// A sequence of frames over time: each frame has a time, a voicing flag and the same number of
// float channels. Tracks are stored in the EST track format: a text header of key-value pairs,
//
//   EST_File Track
//   DataType binary2
//   NumFrames 3
//   NumChannels 1
//   FrameShift 0.005000000
//   VoicingEnabled true
//   EST_Header_End
//
// then, little-endian, every frame's time (float), with voicing every frame's flag (one byte),
// and every frame's channels (floats, frame by frame).
#pragma once

#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/common/float_matrix.h"

namespace speech::fenra {

class Track {
 public:
  Track() = default;
  // A copy is of another track's frames; it is read from no file.
  Track(const Track& other);
  Track& operator=(const Track& other);
  Track(Track&&) = default;
  Track& operator=(Track&&) = default;

  int num_frames() const { return num_frames_; }
  int num_channels() const { return num_channels_; }

  // Keeps the frames and channels that both shapes have; new frames are voiced, new values 0.
  void Resize(int frames, int channels);
  void Clear();

  // Unchecked: the frame and channel must exist.
  float Time(int frame) const { return values_.row(frame)[0]; }
  float& Time(int frame) { return values_.row(frame)[0]; }
  float Value(int frame, int channel) const { return values_.row(frame)[channel + 1]; }
  float& Value(int frame, int channel) { return values_.row(frame)[channel + 1]; }
  bool Voiced(int frame) const { return voicing_[frame]; }
  void SetVoiced(int frame, bool voiced) { voicing_[frame] = voiced; }

  // The frame's channel values.
  void GetFrame(std::vector<double>* out, int frame) const;

  // The frame whose time is nearest, the earlier on a tie; -1 for a track without frames.
  int FrameAtTime(float seconds) const;

  // Each needs one value per frame. Every time after the first must be positive. False after an
  // error line, with nothing changed.
  bool SetTimes(const float* times, int count);
  bool SetVoicing(const std::vector<bool>& flags);

  bool voicing_enabled() const { return voicing_enabled_; }
  void set_voicing_enabled(bool enabled) { voicing_enabled_ = enabled; }
  // Seconds between frames, 0 when unknown.
  float frame_shift() const { return frame_shift_; }
  void set_frame_shift(float seconds) { frame_shift_ = seconds; }
  // The file that the track was read from.
  const std::string& name() const { return name_; }

 private:
  friend bool ReadTrack(tts::FileResource& file, Track* track);

  int num_frames_ = 0;
  int num_channels_ = 0;
  FloatMatrix values_;  // A row per frame: its time, then its channels.
  std::vector<bool> voicing_;
  bool voicing_enabled_ = false;
  float frame_shift_ = 0;
  std::string name_;
};

// Writes the binary form. False after an error line when a write falls short.
bool WriteTrack(const Track& track, tts::FileResource& file);

// Reads the binary form. A header that is incomplete, negative or larger than the file, and data
// that ends early, are refused with an error line; the track may then hold part of the data.
bool ReadTrack(tts::FileResource& file, Track* track);

// The text form's header, and the whole text form: a line per frame with its time, its voicing
// (0 or 1) and its channels with `decimals` decimals.
std::string TrackHeaderText(const Track& track);
std::string TrackToText(const Track& track, int decimals = 6);

}  // namespace speech::fenra
