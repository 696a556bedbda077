#include <skyra/runtime.h>

#include <atomic>

namespace skyra {
namespace {

std::atomic<JavaVM*> gJavaVM = nullptr;

}  // namespace

void AndroidRuntime::setJavaVM(JavaVM* vm) { gJavaVM = vm; }

JNIEnv* AndroidRuntime::getJNIEnv() {
  void* env = nullptr;
  if (JavaVM* vm = gJavaVM) vm->GetEnv(&env, JNI_VERSION_1_4);
  return static_cast<JNIEnv*>(env);
}

void AndroidRuntime::attachCurrentThread(const char* name) {
  JavaVMAttachArgs arguments = {JNI_VERSION_1_4, const_cast<char*>(name), nullptr};
  void* env;
  if (JavaVM* vm = gJavaVM) vm->AttachCurrentThreadAsDaemon(&env, &arguments);
}

void AndroidRuntime::detachCurrentThread() {
  if (JavaVM* vm = gJavaVM) vm->DetachCurrentThread();
}

int jniRegisterNativeMethods(JNIEnv* env, const char* className, const JNINativeMethod* methods,
                             int count) {
  jclass type = env->FindClass(className);
  if (type == nullptr) return JNI_ERR;
  const int result = env->RegisterNatives(type, methods, count);
  env->DeleteLocalRef(type);
  return result;
}

int jniThrowException(JNIEnv* env, const char* className, const char* message) {
  jclass type = env->FindClass(className);
  if (type == nullptr) return JNI_ERR;
  const int result = env->ThrowNew(type, message);
  env->DeleteLocalRef(type);
  return result;
}

}  // namespace skyra
