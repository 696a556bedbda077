// The toolkit's errors and warnings.
//
// Every failure is thrown as an ert_Error or a subclass. Its text is the error's class name, a
// blank and the formatted message, which by convention opens with the failing method's signature.
#pragma once

#include <exception>
#include <string>

#include "pictor/face_toolkit/ert/format.h"

namespace pictor {

class ert_Error : public std::exception {
 public:
  ert_Error() = default;

  // Formats the message as ert_format does.
  template <class... Args>
  explicit ert_Error(const char* format, const Args&... args)
      : ert_Error(Named{"ert_Error"}, format, {ert_FormatArg(args)...}) {}

  // Copying and assignment take the other error's text. The class name stays this error's own, as
  // its class does: an esm_Error assigned a plain ert_Error is still an esm_Error, and an
  // ert_Error copied from an esm_Error (caught by value, say) is a plain ert_Error.
  ert_Error(const ert_Error& other) : std::exception(other), messageE(other.messageE) {}
  ert_Error& operator=(const ert_Error& other) {
    messageE = other.messageE;
    return *this;
  }

  const char* className() const { return classNameE; }
  const char* message() const { return messageE.c_str(); }
  const char* what() const noexcept override;

 protected:
  struct Named {
    const char* className;
  };
  ert_Error(Named name, const char* format, std::initializer_list<ert_FormatArg> args);
  ert_Error(Named name, const ert_Error& other)
      : std::exception(other), classNameE(name.className), messageE(other.messageE) {}

 private:
  const char* classNameE = "ert_Error";
  std::string messageE;
};

// Declares an error class that differs from its base only in its name.
#define ERT_ERROR_CLASS(Class, BaseClass)                                            \
  class Class : public BaseClass {                                                   \
   public:                                                                           \
    template <class... Args>                                                         \
    explicit Class(const char* format, const Args&... args)                          \
        : BaseClass(Named{#Class}, format, {ert_FormatArg(args)...}) {}              \
    Class(const Class& other) : BaseClass(Named{#Class}, other) {}                   \
    Class& operator=(const Class&) = default;                                        \
                                                                                     \
   protected:                                                                        \
    Class(Named name, const char* format, std::initializer_list<ert_FormatArg> args) \
        : BaseClass(name, format, args) {}                                           \
    Class(Named name, const ert_Error& other) : BaseClass(name, other) {}            \
  }

// An index, size or width is out of range.
ERT_ERROR_CLASS(ert_RangeError, ert_Error);

// The class does not provide the operation.
ERT_ERROR_CLASS(ert_NotImplementedError, ert_Error);

using ert_MessageHandler = void (*)(const char* text);

// Replaces the process-wide receiver of warnings and returns the previous one. With none (null,
// the default) warnings go to the library's log.
ert_MessageHandler ert_setMessageHandler(ert_MessageHandler handler);

// Hands a warning, cut to 1023 characters, to the message handler.
void ert_printText(std::string text);

template <class... Args>
void ert_printMessage(const char* format, const Args&... args) {
  ert_printText(ert_format(format, args...));
}

}  // namespace pictor
