/*
 * Starts the tool as a child process with posix_spawn, redirects its three standard streams and
 * turns the way it ended into a RunResult. The string-based runner writes stdin to a temporary
 * file, delegates to the file-based one and reads stdout back, while stderr always goes through a
 * file there. The terminal variant instead reads stderr from a pseudo-terminal while the child
 * runs. Output files are read only after the child has been waited for, so they are complete by
 * then.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

// POSIX leaves this declaration to the program; the children are started with the test's own
// environment.
extern char** environ;

namespace cli_test {

// The process id keeps test programs running at the same time apart, and the counter separates
// calls within one process, even with the same stem. The file itself is not created.
std::string TempPath(const std::string& stem) {
  static int counter = 0;
  return testing::TempDir() + "tessel_cli_" + std::to_string(getpid()) + "_" +
         std::to_string(counter++) + "_" + stem;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // "a\n\nb" gives "a", "" and "b"; an empty text gives no lines. A '\r' stays part of its line.
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

namespace {

std::vector<std::string> Argv(const std::vector<std::string>& args) {
  std::vector<std::string> a = {TESSEL_TOOL_PATH};
  a.insert(a.end(), args.begin(), args.end());
  return a;
}

int StatusOf(int status) {
  // A child killed by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return StatusOf(status);
}

// The peak resident memory of the running tool, from /proc (the rusage of
// a child started by posix_spawn also counts this process, whose memory the
// child shared until it ran the tool); -1 once the process is gone.
long PeakRssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // The prefix is 6 characters and atol skips the blanks after it: "VmHWM:   5120 kB" gives
    // 5120.
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Waits for the tool, reading its peak memory every millisecond meanwhile.
int WaitPolling(pid_t pid, long* maxRssKb) {
  int status = 0;
  for (;;) {
    const long peak = PeakRssKb(pid);
    // The -1 of a process that is gone never replaces a peak already seen.
    if (peak > *maxRssKb) *maxRssKb = peak;
    // WNOHANG returns 0 while the child runs. The peak is read before this call because a
    // successful wait releases the pid.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return StatusOf(status);
    if (done < 0 && errno != EINTR) return -1;
    usleep(1000);
  }
}

}  // namespace

RunResult TesselTtyStderr(const std::vector<std::string>& args, const std::string& inPath) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  std::vector<std::string> argv_s = Argv(args);
  std::vector<char*> argv;
  // The pointers refer into argv_s, which must stay alive and unchanged until the spawn.
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  posix_spawn_file_actions_addclose(&actions, master);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the slave end open, the read loop below would not see the end of the
  // output and would block.
  close(slave);
  if (rc != 0) throw std::runtime_error(std::string("cannot start ") + TESSEL_TOOL_PATH);
  // Read while the tool runs (a terminal buffers little); EIO once it is gone.
  RunResult r;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      r.err.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(master);
  r.status = Wait(pid);
  return r;
}

RunResult TesselFiles(const std::vector<std::string>& args, const std::string& inPath,
                   const std::string& outPath) {
  const std::string errPath = TempPath("stderr");
  std::vector<std::string> argv_s = Argv(args);
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  RunResult r;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("cannot start ") + TESSEL_TOOL_PATH);
  r.status = WaitPolling(pid, &r.maxRssKb);
  r.err = ReadFile(errPath);
  std::remove(errPath.c_str());
  return r;
}

RunResult Tessel(const std::vector<std::string>& args, const std::string& input) {
  const std::string inPath = TempPath("stdin");
  const std::string outPath = TempPath("stdout");
  WriteFile(inPath, input);
  RunResult r = TesselFiles(args, inPath, outPath);
  r.out = ReadFile(outPath);
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  return r;
}

}  // namespace cli_test
