#include "java_vm.h"

#include <dlfcn.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fl/dynamic_library.h"
#include "jvm_settings.h"
#include "quarix/java_errors.h"

namespace quarix::java::detail {
namespace {

constexpr jint kJniVersion = JNI_VERSION_10;
constexpr const char* kHostJarName = "quarix-host.jar";

[[noreturn]] void failToStart(const std::string& reason) {
  throw host_errors::java::startFailed(reason);
}

// The host's jar sits beside the bridge library.
std::string hostJarPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&JavaVirtualMachine::instance), &info) == 0 ||
      info.dli_fname == nullptr) {
    failToStart("the folder of the Java bridge library is unknown");
  }
  return (std::filesystem::path(info.dli_fname).parent_path() / kHostJarName).string();
}

using CreateJavaVm = jint (*)(JavaVM**, void**, void*);

CreateJavaVm loadCreateFunction() {
  fl::DynamicLibrary library = fl::DynamicLibrary::open(QUARIX_JVM_LIBRARY);
  if (!library) failToStart(std::string("cannot load ") + QUARIX_JVM_LIBRARY);
  const auto create = library.function<CreateJavaVm>("JNI_CreateJavaVM");
  if (create == nullptr) failToStart("libjvm has no JNI_CreateJavaVM");
  library.keepLoaded();  // the JVM is never unloaded (see instance)
  return create;
}

// What the JVM says while it starts, and where its exit hook goes back to when it gives up: a JVM
// that cannot start calls the hook instead of returning, and would end the process.
struct StartUp {
  std::mutex lock;
  std::string text;
  std::thread::id creator = std::this_thread::get_id();
  sigjmp_buf gaveUp;
};
std::atomic<StartUp*> startUp{nullptr};

// The JVM's messages go to standard error, never into a command's output; while it starts they
// are kept for the error that reports its failure.
extern "C" jint forwardJvmOutput(FILE*, const char* format, va_list arguments) {
  StartUp* starting = startUp.load();
  if (starting == nullptr) return std::vfprintf(stderr, format, arguments);
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return length;
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  const std::lock_guard guard(starting->lock);
  starting->text += text;
  return length;
}

// The JVM's exit and abort hooks: while it starts, back to the host; past start-up the JVM ends
// the process itself (System.exit, a fatal error), having said why.
void returnToTheHostIfStarting() {
  StartUp* starting = startUp.load();
  if (starting != nullptr && starting->creator == std::this_thread::get_id()) {
    siglongjmp(starting->gaveUp, 1);
  }
}
extern "C" void onJvmExit(jint) { returnToTheHostIfStarting(); }
extern "C" void onJvmAbort() { returnToTheHostIfStarting(); }

char kExitHookOption[] = "exit";
char kAbortHookOption[] = "abort";
char kOutputHookOption[] = "vfprintf";

// JNI_CreateJavaVM with the hooks armed; JNI_ERR when the JVM gave up through its exit hook. Holds
// nothing that a jump back would have to destroy.
jint createWithHooks(CreateJavaVm create, JavaVM** vm, JNIEnv** env, JavaVMInitArgs* arguments,
                     StartUp& starting) {
  startUp = &starting;
  if (sigsetjmp(starting.gaveUp, 0) != 0) {
    startUp = nullptr;
    return JNI_ERR;
  }
  const jint status = create(vm, reinterpret_cast<void**>(env), arguments);
  startUp = nullptr;
  return status;
}

// The JVM's lines as one.
std::string oneLine(const std::string& text) {
  std::istringstream lines(text);
  std::string joined;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) joined += (joined.empty() ? "" : "; ") + line;
  }
  return joined;
}

JavaVM* createJavaVm() {
  // A JVM that failed to start cannot be started again in this process.
  static std::string failure;
  if (!failure.empty()) failToStart(failure);
  const CreateJavaVm create = loadCreateFunction();
  const JvmSettings settings = JvmSettings::fromEnvironment(hostJarPath());
  std::vector<std::string> texts = settings.options();
  std::vector<JavaVMOption> options(texts.size());
  std::transform(texts.begin(), texts.end(), options.begin(), [](std::string& text) {
    return JavaVMOption{text.data(), nullptr};
  });
  options.push_back({kExitHookOption, reinterpret_cast<void*>(&onJvmExit)});
  options.push_back({kAbortHookOption, reinterpret_cast<void*>(&onJvmAbort)});
  options.push_back({kOutputHookOption, reinterpret_cast<void*>(&forwardJvmOutput)});
  JavaVMInitArgs arguments{};
  arguments.version = kJniVersion;
  arguments.nOptions = static_cast<jint>(options.size());
  arguments.options = options.data();
  arguments.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  StartUp starting;
  const jint status = createWithHooks(create, &vm, &env, &arguments, starting);
  if (status != JNI_OK) {
    const std::string said = oneLine(starting.text);
    failure = (said.empty() ? "JNI_CreateJavaVM returned " + std::to_string(status) : said) +
              " (check QUARIX_JAVA_OPTIONS and QUARIX_JAVA_MAX_DIRECT_MEMORY)";
    failToStart(failure);
  }
  if (!starting.text.empty()) std::fputs(starting.text.c_str(), stderr);  // warnings, say
  return vm;
}

}  // namespace

JavaVirtualMachine& JavaVirtualMachine::instance() {
  // Never deleted: the JVM outlives every value that holds one of its references.
  static JavaVirtualMachine* running = new JavaVirtualMachine(createJavaVm());
  return *running;
}

JavaVirtualMachine::JavaVirtualMachine(JavaVM* vm) : vm_(vm) {
  JNIEnv* env = environment();
  LocalRef<jclass> loaderClass(env, env->FindClass("java/lang/ClassLoader"));
  throwIfExceptionPending(env, "FindClass java/lang/ClassLoader");
  const jmethodID systemLoader = env->GetStaticMethodID(loaderClass.get(), "getSystemClassLoader",
                                                        "()Ljava/lang/ClassLoader;");
  throwIfExceptionPending(env, "GetStaticMethodID getSystemClassLoader");
  LocalRef<jobject> loader(env, env->CallStaticObjectMethod(loaderClass.get(), systemLoader));
  throwIfExceptionPending(env, "ClassLoader.getSystemClassLoader");
  classLoader_ = GlobalRef(env->NewGlobalRef(loader.get()));
  LocalRef<jclass> classClass(env, env->FindClass("java/lang/Class"));
  throwIfExceptionPending(env, "FindClass java/lang/Class");
  forName_ = env->GetStaticMethodID(
      classClass.get(), "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
  throwIfExceptionPending(env, "Class.forName");
  classes_.emplace("java/lang/Class", GlobalRef(env->NewGlobalRef(classClass.get())));
}

JNIEnv* JavaVirtualMachine::environment() {
  JNIEnv* env = nullptr;
  const jint status = vm_->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
  if (status == JNI_EDETACHED) {
    if (vm_->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
      throw host_errors::java::attachFailed();
    }
  } else if (status != JNI_OK) {
    throw host_errors::java::attachFailedVersion();
  }
  return env;
}

jclass JavaVirtualMachine::findClass(const char* path) {
  const std::lock_guard lock(classesLock_);
  if (auto known = classes_.find(path); known != classes_.end()) {
    return static_cast<jclass>(known->second.get());
  }
  JNIEnv* env = environment();
  std::string binaryName = path;
  std::replace(binaryName.begin(), binaryName.end(), '/', '.');
  LocalRef<jstring> name(env, env->NewStringUTF(binaryName.c_str()));
  throwIfExceptionPending(env, "NewStringUTF");
  const auto& classClass = classes_.at("java/lang/Class");
  LocalRef<jobject> found(
      env, env->CallStaticObjectMethod(static_cast<jclass>(classClass.get()), forName_, name.get(),
                                       JNI_TRUE, classLoader_.get()));
  if (clearPendingException(env) || !found) return nullptr;
  auto& kept = classes_[path] = GlobalRef(env->NewGlobalRef(found.get()));
  return static_cast<jclass>(kept.get());
}

}  // namespace quarix::java::detail
