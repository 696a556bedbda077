#include "vocalis/japanese/crf_tagger/model.h"

#include <cstring>

#include "vocalis/japanese/crf_tagger/param.h"

namespace speech::crf_tagger {
namespace {

constexpr size_t kLastErrorSize = 256;

char* LastErrorBuffer() {
  thread_local char buffer[kLastErrorSize] = {};
  return buffer;
}

}  // namespace

bool Model::openWithArgs(int argc, const char* const* argv) {
  Param param;
  return open(param, param.open(argc, argv, TaggerOptions()),
              "param.open(argc, argv, long_options)", nullptr, 0);
}

bool Model::openWithArgString(const char* text) {
  Param param;
  return open(param, param.open(text, TaggerOptions()), "param.open(arg, long_options)", nullptr,
              0);
}

bool Model::openFromArrayWithArgs(int argc, const char* const* argv, const char* buffer,
                                  int64_t size) {
  Param param;
  return open(param, param.open(argc, argv, TaggerOptions()),
              "param.open(argc, argv, long_options)", buffer, size);
}

bool Model::openFromArrayWithArgString(const char* text, const char* buffer, int64_t size) {
  Param param;
  return open(param, param.open(text, TaggerOptions()), "param.open(arg, long_options)", buffer,
              size);
}

bool Model::open(const Param& param, bool parsed, const char* call, const char* buffer,
                 int64_t size) {
  if (!parsed) {
    // The file is named by its path within the sources, not by the path the build used.
    what_ << "vocalis/japanese/crf_tagger/model.cc(" << __LINE__ << ") [" << call << "] "
          << param.what();
    return false;
  }
  nbest_ = param.getInt("nbest");
  vlevel_ = param.getInt("verbose");
  auto index = std::make_unique<DecoderFeatureIndex>();
  const bool opened =
      buffer ? index->openFromArray(buffer, size) : index->openFromFile(param.getString("model"));
  if (!opened) {
    what_ << index->what();
    return false;
  }
  // The option replaces the stored factor whatever its sign; only a tagger opening its own model
  // refuses a factor that is not positive.
  index->setCostFactor(param.getFloat("cost-factor"));
  feature_index_ = std::move(index);
  return true;
}

bool Model::openFromFileResource(tts::FileResource* file) {
  auto index = std::make_unique<DecoderFeatureIndex>();
  if (!index->OpenFromFileResource(file)) {
    what_ << index->what();
    return false;
  }
  feature_index_ = std::move(index);
  return true;
}

const char* Model::getTemplate() const {
  return feature_index_ ? feature_index_->templateText().c_str() : nullptr;
}

bool Model::decodeWeights() { return feature_index_ && feature_index_->decodeWeights(); }

std::unique_ptr<Tagger> Model::createTagger() const {
  if (!feature_index_) return nullptr;
  return std::make_unique<Tagger>(feature_index_.get(), nbest_, vlevel_);
}

std::unique_ptr<Model> CreateModelFromFileResource(tts::FileResource* file) {
  auto model = std::make_unique<Model>();
  if (model->openFromFileResource(file)) return model;
  const std::string error = model->what();
  char* buffer = LastErrorBuffer();
  const size_t length = std::min(error.size(), kLastErrorSize - 1);
  memcpy(buffer, error.data(), length);
  buffer[length] = '\0';
  return nullptr;
}

const char* LastModelError() { return LastErrorBuffer(); }

}  // namespace speech::crf_tagger
