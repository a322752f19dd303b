// The files of one "add": at most one file per destination worker, slot k for rank k. Round by
// round it sends each file's base name (UTF-16 little-endian, in a slot of its own), then the
// file's content in slices of up to one slot, and is done once every file has reached its end.
//
//   auto source = std::make_shared<MultiFileSource>(2);
//   source->setPath(1, fl::filesystem::basic_path(u"/data/part-2", true));  // slot 0 sends nothing
//
// Used by the session's worker thread only, after the host thread has set the paths. Owns the
// files it opens; they close when a file ends or when the source goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fl/filesystem.h"
#include "slot_size.h"
#include "source.h"

namespace mapreduce::rankswap {

class MultiFileSource : public ISource {
 public:
  explicit MultiFileSource(std::size_t slotCount);

  void setPath(std::size_t slot, fl::filesystem::basic_path path);
  std::size_t slotCount() const { return paths_.size(); }

  // Throws RankswapCannotRead when a file fails to read (also one that could not be opened, in the
  // round after its name), is not a regular file (a device, FIFO or folder, refused before its
  // name is sent), holds more or fewer bytes than its size when opened (a file that changes while
  // it is sent, or one of /proc), or its base name is empty or longer than kMaxNameLength
  // (slot_size.h); RankswapInvalidSource
  // when the list is longer than the pool.
  bool read(TransferBuffer& buffer) override;
  bool isDone() const override { return done_; }

 private:
  // Opens slot k's file and puts its base name into the slot.
  void sendName(std::size_t k, TransferBuffer& buffer);
  // Reads the next slice of slot k's file; true while the file has more.
  bool sendContent(std::size_t k, TransferBuffer& buffer);

  // An open file (or one that failed to open: descriptor -1) and how much of it is still to come.
  struct OpenFile {
    OpenFile(int descriptor, int openError, std::uintmax_t size)
        : descriptor(descriptor), openError(openError), remaining(size) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor;
    int openError;  // errno of a failed open
    std::uintmax_t remaining;
  };

  std::vector<fl::filesystem::basic_path> paths_;
  std::vector<std::unique_ptr<OpenFile>> files_;
  bool done_ = false;
};

}  // namespace mapreduce::rankswap
