// The loader against small run-time libraries built beside this test.
#include "hostlib.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

std::string runtime(const char* name) { return std::string(HOSTLIB_RUNTIME_DIR "/") + name; }

// Every byte before the error text is zero.
bool handlesCleared(const HostLib& lib) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&lib);
  for (size_t i = 0; i < offsetof(HostLib, errorMessage); ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

class HostLibTest : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(&lib_, 0, sizeof lib_); }
  void fillWithStaleBytes() { std::memset(&lib_, 0xA5, sizeof lib_); }  // as a reused work vector
  void TearDown() override {
    LibDestroy(&lib_, 0);
    DestroyHostLibrary(&lib_);
  }
  // What the loaded run-time library was asked to do so far.
  std::string log() const {
    auto* entry = reinterpret_cast<const char* (*)()>(dlsym(lib_.library, "runtimeLog"));
    return entry != nullptr ? entry() : "<no log>";
  }
  void createWriter() {
    int audio = 0, video = 0;
    LibCreate_AvWriteLib(&lib_, nullptr, "clip.avi", 1, &audio, &video, 4, 7, "plug", "conv",
                         "filt", 75, 10);
  }
  HostLib lib_;
};

TEST_F(HostLibTest, WorkVectorHoldsTheRecord) {
  EXPECT_GE(HOSTLIB_WORK_WIDTH * sizeof(double), sizeof(HostLib));
  EXPECT_LT((HOSTLIB_WORK_WIDTH - 1) * sizeof(double), sizeof(HostLib));
}

TEST_F(HostLibTest, CompleteWriterLibraryRunsTheWholeProtocol) {
  fillWithStaleBytes();
  CreateHostLibrary(runtime("complete_runtime.so").c_str(), &lib_);
  ASSERT_FALSE(IsErrorSet(GetErrorBuffer(&lib_))) << lib_.errorMessage;
  EXPECT_NE(lib_.library, nullptr);
  EXPECT_EQ(lib_.instance, nullptr);
  EXPECT_NE(lib_.libReset, nullptr);
  createWriter();
  EXPECT_NE(lib_.instance, nullptr);
  int sample = 0;
  LibStart(&lib_);
  LibReset(&lib_);
  LibUpdate_AvWriteLib(&lib_, &sample, &sample, nullptr, nullptr);
  LibTerminate(&lib_);
  LibDestroy(&lib_, 0);
  EXPECT_EQ(lib_.instance, nullptr);
  EXPECT_EQ(log(),
            "create clip.avi 1 1 1 4 7 plug conv filt 75 10;start;reset;update 1 1 0 0;"
            "terminate;destroy 0;");
  EXPECT_FALSE(IsErrorSet(GetErrorBuffer(&lib_)));
  DestroyHostLibrary(&lib_);
  EXPECT_TRUE(handlesCleared(lib_));
}

TEST_F(HostLibTest, ReaderCreateAndOutputsPassTheirArguments) {
  CreateHostLibrary(runtime("reader_runtime.so").c_str(), &lib_);
  ASSERT_FALSE(IsErrorSet(GetErrorBuffer(&lib_))) << lib_.errorMessage;
  int audio = 0, video = 0;
  char warning[HOSTLIB_ERROR_SIZE] = "stale";
  LibCreate_AvReadLib(&lib_, warning, "in.avi", "plug", "conv", &audio, &video, 2, 1, 3, 0, 5);
  EXPECT_STREQ(warning, "");
  unsigned char endOfFile = 0;
  LibOutputs_AvReadLib(&lib_, &endOfFile, nullptr, &video, nullptr, nullptr);
  EXPECT_EQ(endOfFile, 1);
  EXPECT_EQ(log(), "create in.avi plug conv 1 1 2 1 3 0 5;outputs;");
}

TEST_F(HostLibTest, LibraryWithoutResetLoadsAndResetDoesNothing) {
  CreateHostLibrary(runtime("no_reset_runtime.so").c_str(), &lib_);
  ASSERT_FALSE(IsErrorSet(GetErrorBuffer(&lib_))) << lib_.errorMessage;
  EXPECT_EQ(lib_.libReset, nullptr);
  createWriter();
  LibReset(&lib_);
  LibStart(&lib_);
  EXPECT_EQ(log(), "create clip.avi 1 1 1 4 7 plug conv filt 75 10;start;");
}

TEST_F(HostLibTest, RefusedLibrariesLeaveTheTextAndNothingLoaded) {
  const std::string noOutputs = runtime("no_outputs_runtime.so");
  const std::string notLibrary = runtime("not_a_library.so");
  const std::string missing = runtime("missing.so");
  const std::string openFailure =
      ".\nTo run the generated code outside the Quarix environment, install the Quarix run-time "
      "libraries or put their folder on LD_LIBRARY_PATH.\n";
  struct Case {
    std::string file, text;
  } cases[] = {
      {noOutputs, "Could not determine function entry points in " + noOutputs + ".\n"},
      {notLibrary, "Could not open library: " + notLibrary + openFailure},
      {missing, "Could not open library: " + missing + openFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fillWithStaleBytes();
    ::testing::internal::CaptureStderr();
    CreateHostLibrary(c.file.c_str(), &lib_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.text);
    EXPECT_EQ(std::string(GetErrorBuffer(&lib_)), c.text);
    EXPECT_TRUE(handlesCleared(lib_));
  }
}

TEST_F(HostLibTest, CallsWithoutAnInstanceDoNothingAndKeepTheText) {
  CreateHostLibrary(runtime("missing.so").c_str(), &lib_);
  const std::string text = lib_.errorMessage;
  int data = 0;
  LibStart(&lib_);
  LibReset(&lib_);
  LibUpdate_AvWriteLib(&lib_, &data, &data, &data, &data);
  LibOutputs_AvReadLib(&lib_, &data, &data, &data, &data, &data);
  LibTerminate(&lib_);
  LibDestroy(&lib_, 0);
  DestroyHostLibrary(&lib_);
  EXPECT_EQ(lib_.errorMessage, text);
  EXPECT_TRUE(handlesCleared(lib_));

  CreateHostLibrary(runtime("complete_runtime.so").c_str(), &lib_);  // loaded, never created
  LibStart(&lib_);
  LibTerminate(&lib_);
  LibDestroy(&lib_, 0);
  EXPECT_EQ(log(), "");
}

TEST_F(HostLibTest, ErrorsArriveThroughTheBufferAndStayAfterUnloading) {
  CreateHostLibrary(runtime("reporting_runtime.so").c_str(), &lib_);
  ASSERT_FALSE(IsErrorSet(GetErrorBuffer(&lib_))) << lib_.errorMessage;
  std::strcpy(lib_.errorMessage, "an earlier error");
  char warning[HOSTLIB_ERROR_SIZE] = "";
  int audio = 0, video = 0;
  LibCreate_AvWriteLib(&lib_, warning, "clip.wav", 2, &audio, &video, 0, 0, "", "", "", 0, 0);
  EXPECT_STREQ(GetErrorBuffer(&lib_), "create failed");
  EXPECT_STREQ(warning, "create warned");
  LibUpdate_AvWriteLib(&lib_, &audio, nullptr, nullptr, nullptr);
  EXPECT_STREQ(GetErrorBuffer(&lib_), "update failed");
  LibTerminate(&lib_);
  LibDestroy(&lib_, 0);
  DestroyHostLibrary(&lib_);
  EXPECT_STREQ(GetErrorBuffer(&lib_), "terminate failed");
  EXPECT_TRUE(handlesCleared(lib_));
}

TEST_F(HostLibTest, PrintsOnStandardOutputAndEmptiesTheText) {
  char error[HOSTLIB_ERROR_SIZE] = "disk full";
  char warning[HOSTLIB_ERROR_SIZE] = "slow disk";
  ::testing::internal::CaptureStdout();
  PrintError(error);
  PrintWarning(warning);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: disk full\nWarning: slow disk\n");
  EXPECT_FALSE(IsErrorSet(error));
  EXPECT_FALSE(IsErrorSet(warning));
  EXPECT_EQ(GetNullPointer(), nullptr);
}

}  // namespace
