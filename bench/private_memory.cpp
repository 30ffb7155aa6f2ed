// Runs a command and prints its peak memory, told apart by kind from
// /proc/PID/smaps_rollup: private dirty pages (the heap, stacks, relocated
// library pages: what the run costs the machine), anonymous pages, and the
// file-backed pages of libraries and ICU's data, which are clean and
// shared with every other process that maps them. Sampled every interval
// and once more as the process exits (stopped there by ptrace), when its
// memory is still mapped.
//
//   trevanox-private-memory [--interval-ms N] -- COMMAND ARG...
//
// Output, one line, in kB: private_dirty= anonymous= rss= file_backed= hwm=
// (the sample of the highest private_dirty; hwm is the kernel's peak RSS).
// Exit status: the command's, or 125 when it cannot be run.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

struct Sample {
  long rss = 0;
  long privateDirty = 0;
  long anonymous = 0;
  long privateClean = 0;
  long sharedClean = 0;
  long sharedDirty = 0;
};

bool sample(pid_t pid, Sample& out) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (!file) {
    return false;
  }
  Sample s;
  std::string key;
  long value = 0;
  std::string unit;
  while (file >> key) {
    if (key.back() != ':' || !(file >> value >> unit)) {
      std::getline(file, unit);  // the header line
      file.clear();
      continue;
    }
    if (key == "Rss:") s.rss = value;
    if (key == "Private_Dirty:") s.privateDirty = value;
    if (key == "Anonymous:") s.anonymous = value;
    if (key == "Private_Clean:") s.privateClean = value;
    if (key == "Shared_Clean:") s.sharedClean = value;
    if (key == "Shared_Dirty:") s.sharedDirty = value;
  }
  if (s.rss == 0) {
    return false;
  }
  out = s;
  return true;
}

long highWaterMark(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::atol(line.c_str() + 6);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long intervalMs = 2;
  int first = 1;
  for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
    if (std::strcmp(argv[first], "--interval-ms") == 0 && first + 1 < argc) {
      intervalMs = std::atol(argv[++first]);
    } else {
      std::fprintf(stderr, "usage: trevanox-private-memory [--interval-ms N] -- COMMAND ARG...\n");
      return 125;
    }
  }
  if (first + 1 >= argc) {
    std::fprintf(stderr, "usage: trevanox-private-memory [--interval-ms N] -- COMMAND ARG...\n");
    return 125;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 125;
  }
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execvp(argv[first + 1], argv + first + 1);
    std::perror(argv[first + 1]);
    _exit(125);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {  // stopped at the exec
    return 125;
  }
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  Sample peak;
  long hwm = 0;
  const auto take = [&] {
    Sample now;
    if (sample(pid, now) && now.privateDirty >= peak.privateDirty) {
      peak = now;
    }
  };
  const timespec pause{0, intervalMs * 1000000};
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == 0) {
      take();
      nanosleep(&pause, nullptr);
      continue;
    }
    if (got < 0) {
      return 125;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      break;
    }
    if (WIFSTOPPED(status)) {
      int signal = WSTOPSIG(status);
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        take();
        hwm = highWaterMark(pid);
        signal = 0;
      } else if (signal == SIGTRAP) {
        signal = 0;
      }
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
  }
  std::printf("private_dirty=%ld anonymous=%ld rss=%ld file_backed=%ld hwm=%ld\n",
              peak.privateDirty, peak.anonymous, peak.rss, peak.privateClean + peak.sharedClean,
              hwm);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
