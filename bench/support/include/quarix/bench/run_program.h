// Runs a program the way benches run their command-line peers (the ffmpeg tool, qx): its standard
// output to /dev/null, its errors on the bench's, and a failure as an exception.
//
//   quarix::bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", in, out});
//
// Not for timing a peer's start-up apart from its work: time the whole call (secondsOf).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quarix::bench {

// Waits for the program (found on PATH); throws std::runtime_error unless it exits with 0.
inline void runProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(arguments[0] + " failed");
  }
}

}  // namespace quarix::bench
