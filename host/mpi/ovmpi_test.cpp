#include <gtest/gtest.h>
#include <stdlib.h>

#include "ovmpi/ovmpi.h"
#include "ovmpi/runtime.h"

namespace {

// MPI starts once per process, so the whole life of the runtime is one test.
TEST(Ovmpi, DefaultCommIsTheWorldOnlyWhileTheRuntimeLives) {
  EXPECT_EQ(ovmpi::getDefaultComm(), MPI_COMM_NULL);
  EXPECT_EQ(ovmpi::workerLabel(), "");
  {
    ovmpi::Runtime runtime;
    EXPECT_EQ(ovmpi::getDefaultComm(), MPI_COMM_WORLD);
    EXPECT_EQ(ovmpi::workerLabel(), "[worker 1/1] ");
    int provided = MPI_THREAD_SINGLE;
    MPI_Query_thread(&provided);
    EXPECT_GE(provided, MPI_THREAD_SERIALIZED);
  }
  EXPECT_EQ(ovmpi::getDefaultComm(), MPI_COMM_NULL);
  EXPECT_EQ(ovmpi::workerLabel(), "");
}

TEST(Ovmpi, LaunchIsSeenInTheLaunchersVariables) {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"})
    unsetenv(name);
  EXPECT_FALSE(ovmpi::Runtime::isLaunchedByMpirun());
  setenv("OMPI_COMM_WORLD_SIZE", "4", 1);
  EXPECT_TRUE(ovmpi::Runtime::isLaunchedByMpirun());
  unsetenv("OMPI_COMM_WORLD_SIZE");
  setenv("PMI_RANK", "0", 1);
  EXPECT_TRUE(ovmpi::Runtime::isLaunchedByMpirun());
  unsetenv("PMI_RANK");
}

}  // namespace
