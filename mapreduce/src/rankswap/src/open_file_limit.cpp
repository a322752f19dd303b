#include "open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <system_error>

#include "errors.h"

namespace mapreduce::rankswap {
namespace {

std::int64_t asCount(rlim_t limit) {
  return limit == RLIM_INFINITY ? INT32_MAX
                                : static_cast<std::int64_t>(std::min<rlim_t>(limit, INT32_MAX));
}

// The soft limit after raising it to twice the need where the hard limit allows (room for the
// host's own files); the soft limit as it was where even the need is more than the hard one.
std::int64_t raisedLimit(std::int64_t need) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return INT32_MAX;  // nothing to go by
  if (asCount(limit.rlim_cur) >= need) return asCount(limit.rlim_cur);
  if (asCount(limit.rlim_max) < need) return asCount(limit.rlim_cur);
  const rlim_t wanted = static_cast<rlim_t>(2 * need);
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return asCount(limit.rlim_cur);
  return asCount(limit.rlim_cur);
}

}  // namespace

std::int64_t OpenFileLimit::openNow() {
  std::error_code failed;
  std::int64_t count = 0;
  for (std::filesystem::directory_iterator entry("/proc/self/fd", failed), end;
       !failed && entry != end; entry.increment(failed)) {
    ++count;
  }
  return std::max<std::int64_t>(count - 1, 0);  // the listing's own descriptor
}

void OpenFileLimit::secureFor(const MpiContext& context) {
  const std::int64_t need =
      openNow() + 2 * static_cast<std::int64_t>(context.getNumWorkers()) + kSpare;
  const std::int32_t mine[2] = {static_cast<std::int32_t>(std::min<std::int64_t>(need, INT32_MAX)),
                                static_cast<std::int32_t>(raisedLimit(need))};
  const auto all = context.gatherFromEveryWorker(mine, 2);
  std::uint32_t shortCount = 0;
  std::uint32_t first = 0;
  for (std::uint32_t worker = 0; worker < context.getNumWorkers(); ++worker) {
    if (all[2 * worker + 1] >= all[2 * worker]) continue;
    if (shortCount++ == 0) first = worker;
  }
  if (shortCount == 0) return;
  std::string text = "worker " + std::to_string(first + 1) + " of " +
                     std::to_string(context.getNumWorkers()) + " needs " +
                     std::to_string(all[2 * first]) + " open files but may open only " +
                     std::to_string(all[2 * first + 1]);
  if (shortCount > 1)
    text += " (and " + std::to_string(shortCount - 1) + " more workers are short)";
  text += ".";
  throw frame::MessageException<parallel::mapreduce::RankswapTooFewDescriptors>(
      parallel::mapreduce::RankswapTooFewDescriptors(text));
}

void OpenFileLimit::throwIfExhausted(int error) {
  if (error == EMFILE || error == ENFILE)
    throwMessage<parallel::mapreduce::RankswapOutOfDescriptors>();
}

}  // namespace mapreduce::rankswap
