#include "multi_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors.h"
#include "open_file_limit.h"
#include "progress_beacon.h"

namespace mapreduce::rankswap {

MultiFileSource::MultiFileSource(std::size_t slotCount) : paths_(slotCount), files_(slotCount) {}

void MultiFileSource::setPath(std::size_t slot, fl::filesystem::basic_path path) {
  paths_[slot] = std::move(path);
}

bool MultiFileSource::read(TransferBuffer& buffer) {
  if (paths_.size() > buffer.numWorkers()) {
    throwMessage<parallel::mapreduce::RankswapInvalidSource>();
  }
  buffer.clearCounts();  // workers past the end of a short list get nothing
  bool more = false;
  for (std::size_t k = 0; k < paths_.size(); ++k) {
    if (files_[k]) {
      more = sendContent(k, buffer) || more;
    } else if (!paths_[k].empty()) {
      sendName(k, buffer);
      more = true;
    } else {
      continue;
    }
    ProgressBeacon::tick();
  }
  done_ = !more;
  return done_;
}

MultiFileSource::OpenFile::~OpenFile() {
  if (descriptor >= 0) ::close(descriptor);
}

void MultiFileSource::sendName(std::size_t k, TransferBuffer& buffer) {
  const fl::ustring name = fl::filesystem::detail::extract_filename(paths_[k].string());
  if (name.empty() || name.size() > kMaxNameLength || name.size() * 2 > buffer.chunkSize()) {
    throwMessage<parallel::mapreduce::RankswapCannotRead>();
  }
  // Only a regular file has an end and a size that says where it is. Without waiting, so that a
  // FIFO is refused rather than blocking the open. A file that cannot be opened fails in the next
  // round.
  const int descriptor =
      ::open(fl::filesystem::detail::make_native_access_form(paths_[k].string()).c_str(),
             O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int openError = errno;
  struct stat status {};
  if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
    ::close(descriptor);
    throwMessage<parallel::mapreduce::RankswapCannotRead>();
  }
  files_[k] = std::make_unique<OpenFile>(
      descriptor, openError, descriptor >= 0 ? static_cast<std::uintmax_t>(status.st_size) : 0);
  char* slot = buffer.slot(static_cast<std::uint32_t>(k));
  for (std::size_t i = 0; i < name.size(); ++i) {
    slot[2 * i] = static_cast<char>(name[i] & 0xFF);
    slot[2 * i + 1] = static_cast<char>(name[i] >> 8);
  }
  buffer.setCount(static_cast<std::uint32_t>(k), static_cast<int>(2 * name.size()));
}

bool MultiFileSource::sendContent(std::size_t k, TransferBuffer& buffer) {
  auto& [descriptor, openError, remaining] = *files_[k];
  if (descriptor < 0) {
    OpenFileLimit::throwIfExhausted(openError);
    throwMessage<parallel::mapreduce::RankswapCannotRead>();
  }
  const auto slot = static_cast<std::uint32_t>(k);
  char* bytes = buffer.slot(slot);
  const std::size_t chunk = buffer.chunkSize();
  std::size_t count = 0;
  bool atEnd = false;
  while (count < chunk && !atEnd) {
    const ssize_t got = ::read(descriptor, bytes + count, chunk - count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwMessage<parallel::mapreduce::RankswapCannotRead>();
    count += static_cast<std::size_t>(got);
    // The receiver would get a file that never was on disk as a whole.
    if (count > remaining) throwMessage<parallel::mapreduce::RankswapCannotRead>();
    // A short slot ends the file: at its size (no read to find the end) or where a read finds it.
    atEnd = got == 0 || (count == remaining && count < chunk);
  }
  remaining -= count;
  buffer.setCount(slot, static_cast<int>(count));
  if (!atEnd) return true;
  if (remaining != 0) throwMessage<parallel::mapreduce::RankswapCannotRead>();  // it shrank
  files_[k].reset();
  paths_[k] = fl::filesystem::basic_path();
  return false;
}

}  // namespace mapreduce::rankswap
