#include "vocalis/engine/text/regexp.h"

#include <re2/re2.h>

#include <new>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/base/regexp"

namespace speech::tts {
namespace {

constexpr int kMaxMemoryBytes = 8 << 20;

RE2::Options CompileOptions() {
  RE2::Options options;
  options.set_longest_match(true);
  options.set_log_errors(false);
  options.set_max_mem(kMaxMemoryBytes);
  return options;
}

}  // namespace

RegExp::RegExp() = default;
RegExp::~RegExp() = default;
RegExp::RegExp(RegExp&&) = default;
RegExp& RegExp::operator=(RegExp&&) = default;

bool RegExp::Init(std::string_view pattern) {
  expression_.reset(new (std::nothrow) RE2(pattern, CompileOptions()));
  if (!expression_) {
    LOG(ERROR) << "Error in allocating regexp \"" << pattern << "\"!";
  } else if (!expression_->ok()) {
    LOG(ERROR) << "Error in compiling regexp \"" << pattern << "\": " << expression_->error();
    Reset();
  }
  return IsValid();
}

void RegExp::Reset() { expression_.reset(); }

bool RegExp::Matches(std::string_view text) const {
  return IsValid() && RE2::FullMatch(text, *expression_);
}

int RegExp::group_count() const { return IsValid() ? expression_->NumberOfCapturingGroups() : -1; }

}  // namespace speech::tts
