#include "pictor/export/gif/extensions.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>

#include "base/bytes.h"
#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "editing/util/encoding/gif/extension"

namespace kelvra_editing_util_encoding_gif {
namespace {

// Repetitions and delays are 16-bit fields: larger values are written as the largest.
constexpr int kMaxField = 0xFFFF;

bool Succeeded(int result, const char* operation, const char* source) {
  if (result != GIF_OK) {
    base::LogMessage(source, __LINE__, base::kLogERROR).stream() << operation << " failed";
  }
  return result == GIF_OK;
}

}  // namespace

const char* Extension::LogSource() const { return LOG_SOURCE; }

bool Extension::Write(GifFileType* file) const {
  const std::vector<std::string> blocks = GetData();
  if (blocks.empty()) return true;
  if (!Succeeded(EGifPutExtensionLeader(file, function_code_), "EGifPutExtensionLeader",
                 LogSource())) {
    return false;
  }
  for (const std::string& block : blocks) {
    if (!Succeeded(EGifPutExtensionBlock(file, block.size(), block.data()), "EGifPutExtensionBlock",
                   LogSource())) {
      return false;
    }
  }
  return AppendRawData(static_cast<std::string*>(file->UserData)) &&
         Succeeded(EGifPutExtensionTrailer(file), "EGifPutExtensionTrailer", LogSource());
}

NetscapeExtension::NetscapeExtension(int loop_count)
    : Extension(APPLICATION_EXT_FUNC_CODE), loop_count_(loop_count) {}

std::vector<std::string> NetscapeExtension::GetData() const {
  // The file counts repetitions, but 0 means for ever: to play once, it must say nothing.
  if (loop_count_ == 1) return {};
  std::string looping = "\x01";
  // The count has 16 bits: a larger one is held at the most, not wrapped to a few or to for ever.
  base::AppendLittleEndian<uint16_t>(std::clamp<int64_t>(int64_t{loop_count_} - 1, 0, kMaxField),
                                     &looping);
  return {"NETSCAPE2.0", looping};
}

GraphicsControlExtension::GraphicsControlExtension(int disposal, bool user_input,
                                                   int transparent_index, int delay_ms)
    : Extension(GRAPHICS_EXT_FUNC_CODE),
      disposal_(disposal),
      user_input_(user_input),
      transparent_index_(transparent_index),
      delay_ms_(delay_ms) {}

std::vector<std::string> GraphicsControlExtension::GetData() const {
  const uint8_t flags =
      static_cast<uint8_t>(disposal_) << 2 | user_input_ << 1 | (transparent_index_ >= 0);
  std::string block;
  base::AppendLittleEndian(flags, &block);
  // Whole hundredths of a second, rounded down; a delay past the 16 bits is held at the most, not
  // wrapped to a short one.
  base::AppendLittleEndian<uint16_t>(std::clamp(delay_ms_ / 10, 0, kMaxField), &block);
  base::AppendLittleEndian<uint8_t>(std::max(transparent_index_, 0), &block);
  return {block};
}

XMPExtension::XMPExtension(std::string namespace_uri, std::string prefix,
                           pictor::XmpProperties properties)
    : Extension(APPLICATION_EXT_FUNC_CODE),
      namespace_uri_(std::move(namespace_uri)),
      prefix_(std::move(prefix)),
      properties_(std::move(properties)) {}

std::vector<std::string> XMPExtension::GetData() const { return {"XMP DataXMP"}; }

#undef LOG_SOURCE
#define LOG_SOURCE "editing/util/encoding/gif/extension_xmp"

const char* XMPExtension::LogSource() const { return LOG_SOURCE; }

bool XMPExtension::AppendRawData(std::string* output) const {
  std::string packet;
  if (!pictor::CreateXmpPacket(namespace_uri_, prefix_, properties_, &packet)) {
    LOG(ERROR) << "Failed to serialize XMP packet";
    return false;
  }
  *output += packet;
  // A reader that takes the packet's bytes for lengths of sub-blocks lands somewhere on this ramp,
  // and from there on the terminator.
  *output += '\x01';
  for (int length = 255; length >= 0; --length) *output += static_cast<char>(length);
  return true;
}

XMPExtensionVashKelvraAnimation::XMPExtensionVashKelvraAnimation()
    : XMPExtension(pictor::kCreationsNamespace, pictor::kCreationsPrefix,
                   {{"Type", "VashKelvraAnimation"}}) {}

}  // namespace kelvra_editing_util_encoding_gif
