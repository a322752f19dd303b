// The rankswap stop of the tour: four ranks started with mpirun shuffle generated files with
// `qx shuffle`, every file is checked to have arrived byte for byte, and a missing input file
// shows as a clean error on its sender.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <random>

#include "demo_support.h"
#include "qx_errors.h"
#include "registry.h"

extern char** environ;

namespace qx {
namespace {

constexpr int kWorkers = 4;

std::string contentFor(int sender, int receiver) {
  // Sizes around the shuffle's 50000-byte slices, and one of a few megabytes.
  const std::size_t sizes[] = {0, 1, 50000, 123457, 3'000'001};
  std::mt19937 generator(static_cast<unsigned>(sender * 10 + receiver));
  std::string bytes(sizes[(sender + receiver) % std::size(sizes)], '\0');
  for (auto& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

std::string fileName(int sender, int receiver) {
  return "from" + std::to_string(sender) + "-to" + std::to_string(receiver) + ".bin";
}

void writeAll(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `mpirun -np ranks qx shuffle arguments...` and returns its exit status.
int runShuffle(int ranks, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"mpirun",    "--quiet", "--oversubscribe", "--bind-to", "none",
                                    "--timeout", "120"};
  if (geteuid() == 0) words.push_back("--allow-run-as-root");
  words.insert(words.end(), {"-np", std::to_string(ranks),
                             std::filesystem::read_symlink("/proc/self/exe").string(), "shuffle"});
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "mpirun", nullptr, nullptr, argv.data(), environ) != 0) {
    throw host_errors::demo::noMpirun();
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void runShuffleDemo(Context&, const std::filesystem::path& folder) {
  for (int sender = 1; sender <= kWorkers; ++sender) {
    const auto inputs = folder / ("in-" + std::to_string(sender));
    std::filesystem::create_directories(inputs);
    std::ofstream list(folder / ("list-" + std::to_string(sender) + ".txt"));
    for (int receiver = 1; receiver <= kWorkers; ++receiver) {
      writeAll(inputs / fileName(sender, receiver), contentFor(sender, receiver));
      list << (inputs / fileName(sender, receiver)).string() << "\n";
    }
  }
  std::cout << "mpirun -np " << kWorkers << " qx shuffle --out out-%r list-%r.txt\n" << std::flush;
  const int status = runShuffle(
      kWorkers, {"--out", (folder / "out-%r").string(), (folder / "list-%r.txt").string()});
  if (status != 0) {
    throw host_errors::demo::unexpected("the shuffle exited with status " + std::to_string(status));
  }
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  for (int receiver = 1; receiver <= kWorkers; ++receiver) {
    const auto out = folder / ("out-" + std::to_string(receiver));
    const auto arrived = std::distance(std::filesystem::directory_iterator(out), {});
    if (arrived != kWorkers) {
      throw host_errors::demo::unexpected(out.string() + " holds " + std::to_string(arrived) +
                                          " files, not " + std::to_string(kWorkers));
    }
    for (int sender = 1; sender <= kWorkers; ++sender) {
      const std::string expected = contentFor(sender, receiver);
      if (fileBytes(out / fileName(sender, receiver)) != expected) {
        throw host_errors::demo::unexpected(fileName(sender, receiver) + " arrived damaged");
      }
      ++files;
      bytes += expected.size();
    }
  }
  std::cout << "all " << files << " files (" << bytes << " bytes) arrived intact\n";

  std::cout << "\na list naming a missing file, on 2 ranks:\n" << std::flush;
  std::ofstream(folder / "missing-1.txt") << "\n" << (folder / "no-such-file").string() << "\n";
  std::ofstream(folder / "missing-2.txt") << "\n\n";
  if (runShuffle(2, {"--out", (folder / "missing-out-%r").string(),
                     (folder / "missing-%r.txt").string()}) == 0) {
    throw host_errors::demo::unexpected("a shuffle of a missing file succeeded");
  }
  std::cout << "-> the sender reports RankswapCannotRead, the other rank RankswapCancelled\n";
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(50, "rankswap: shuffle files among 4 MPI ranks", qx::runShuffleDemo);
