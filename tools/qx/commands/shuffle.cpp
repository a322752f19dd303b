// qx shuffle --out DIR LIST...: one rank's part of a file shuffle, run on every rank of a pool
// (mpirun -np N qx shuffle ...). Each LIST file names one path per line, line k for the worker
// with index k (an empty line sends that worker nothing); in DIR and LIST, %r stands for this
// worker's index, so that one command line serves every rank. Prints what this rank sent and
// received; a failed command ends qx with the message identifier.
#include <CLI/CLI.hpp>

#include <mpi.h>

#include <fstream>
#include <iostream>
#include <map>

#include "ovmpi/ovmpi.h"
#include "qx_errors.h"
#include "registry.h"

namespace qx {
namespace {

struct FileTally {
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
};

std::string withWorkerIndex(std::string text, int index) {
  const std::string replacement = std::to_string(index);
  for (auto at = text.find("%r"); at != std::string::npos; at = text.find("%r", at)) {
    text.replace(at, 2, replacement);
    at += replacement.size();
  }
  return text;
}

std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw host_errors::qx::cannotReadList(file.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The list as "add" takes it: a cell of paths, empty where a line is empty.
quarix::Value cellOf(const std::vector<std::string>& paths) {
  vqArray* cell = vqCreateCellMatrix(1, paths.size());
  if (cell == nullptr) throw host_errors::qx::outOfMemoryList();
  quarix::Value value(cell);
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (!paths[k].empty()) vqSetCell(cell, static_cast<int>(k), vqCreateString(paths[k].c_str()));
  }
  return value;
}

FileTally tallyOf(const std::vector<std::string>& paths) {
  FileTally tally;
  for (const auto& path : paths) {
    if (path.empty()) continue;
    ++tally.files;
    std::error_code ignored;
    const auto size = std::filesystem::file_size(path, ignored);
    if (!ignored) tally.bytes += size;
  }
  return tally;
}

// Size and time of every file in the folder, to tell afterwards which ones arrived.
using FolderState =
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;

FolderState stateOf(const std::filesystem::path& folder) {
  FolderState state;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (!entry.is_regular_file()) continue;
    state[entry.path().filename().string()] = {entry.file_size(), entry.last_write_time()};
  }
  return state;
}

FileTally arrivals(const FolderState& before, const FolderState& after) {
  FileTally tally;
  for (const auto& [name, file] : after) {
    const auto old = before.find(name);
    if (old != before.end() && old->second == file) continue;
    ++tally.files;
    tally.bytes += file.first;
  }
  return tally;
}

class ShuffleCommand : public Command {
 public:
  std::string name() const override { return "shuffle"; }
  std::string description() const override {
    return "Move files between the ranks of an MPI pool (run with mpirun on every rank)";
  }
  void configure(CLI::App& command) override {
    command.add_option("--out", out_, "Folder for the files this worker receives (%r: its index)")
        ->required();
    command.add_option("lists", lists_, "Files naming one path per line, line k for worker k")
        ->required();
  }
  int run(Context& context) override {
    const MPI_Comm comm = ovmpi::getDefaultComm();
    if (comm == MPI_COMM_NULL) {
      throw host_errors::qx::noMpi();
    }
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(comm, &rank);
    MPI_Comm_size(comm, &size);
    const int index = rank + 1;
    const std::string label = ovmpi::workerLabel();
    const std::filesystem::path out = withWorkerIndex(out_, index);
    std::error_code ignored;  // a folder that cannot be made shows as the shuffle's own error
    std::filesystem::create_directories(out, ignored);
    const FolderState before = stateOf(out);

    call(context, text("initialize"), text(out.string()));
    FileTally sent;
    for (const auto& list : lists_) {
      const auto file = withWorkerIndex(list, index);
      const auto paths = linesOf(file);
      if (paths.size() > static_cast<std::size_t>(size)) {
        throw host_errors::qx::badArgumentListLine(file, size + 1, size);
      }
      const FileTally queued = tallyOf(paths);
      call(context, text("add"), cellOf(paths));
      std::cout << label << "queued " << file << ": " << queued.files << " files, " << queued.bytes
                << " bytes\n"
                << std::flush;
      sent.files += queued.files;
      sent.bytes += queued.bytes;
    }
    call(context, text("finalize"));
    const FileTally received = arrivals(before, stateOf(out));
    std::cout << label << "done: sent " << sent.files << " files (" << sent.bytes
              << " bytes), received " << received.files << " files (" << received.bytes
              << " bytes) in " << out.string() << "\n";
    return 0;
  }

 private:
  static quarix::Value text(const std::string& utf8) {
    return quarix::Value(vqCreateString(utf8.c_str()));
  }
  template <class... Values>
  static void call(Context& context, Values&&... arguments) {
    std::vector<quarix::Value> args;
    (args.push_back(std::forward<Values>(arguments)), ...);
    const quarix::CallResult result = context.host.call("rankswap", args, 0);
    result.throwIfFailed();
  }

  std::string out_;
  std::vector<std::string> lists_;
};

}  // namespace
}  // namespace qx

QX_REGISTER_COMMAND(qx::ShuffleCommand);
