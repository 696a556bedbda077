// The extension blocks of a GIF file: looping, the timing of a frame, and XMP metadata.
#pragma once

#include <string>
#include <vector>

#include "pictor/export/xmp/xmp_packet.h"

struct GifFileType;

namespace kelvra_editing_util_encoding_gif {

class Extension {
 public:
  virtual ~Extension() = default;

  // The sub-blocks. An extension that has none is left out of the file.
  virtual std::vector<std::string> GetData() const = 0;

  // The file's user data must be the std::string that it is written to. Logs when it fails.
  bool Write(GifFileType* file) const;

 protected:
  explicit Extension(int function_code) : function_code_(function_code) {}

  // Adds what follows the sub-blocks, before the terminator.
  virtual bool AppendRawData(std::string* output) const { return true; }

  // The source that the lines of a failed write name.
  virtual const char* LogSource() const;

 private:
  int function_code_;
};

class NetscapeExtension : public Extension {
 public:
  // How often the animation plays; 0 means for ever. The file holds at most 65536 plays.
  explicit NetscapeExtension(int loop_count);
  std::vector<std::string> GetData() const override;

 private:
  int loop_count_;
};

class GraphicsControlExtension : public Extension {
 public:
  // `disposal` is 0 to 7; a negative `transparent_index` means none. The file holds delays of 0 to
  // 655350 ms, and others are clamped to that range.
  GraphicsControlExtension(int disposal, bool user_input, int transparent_index, int delay_ms);
  std::vector<std::string> GetData() const override;

 private:
  int disposal_;
  bool user_input_;
  int transparent_index_;
  int delay_ms_;
};

class XMPExtension : public Extension {
 public:
  XMPExtension(std::string namespace_uri, std::string prefix, pictor::XmpProperties properties);
  std::vector<std::string> GetData() const override;

 private:
  bool AppendRawData(std::string* output) const override;
  const char* LogSource() const override;

  std::string namespace_uri_;
  std::string prefix_;
  pictor::XmpProperties properties_;
};

// Marks the file as an animation that the application made.
class XMPExtensionVashKelvraAnimation : public XMPExtension {
 public:
  XMPExtensionVashKelvraAnimation();
};

}  // namespace kelvra_editing_util_encoding_gif
