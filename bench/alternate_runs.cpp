// Times commands in turn, A B C A B C ..., so that a machine whose speed
// drifts during the call weighs on each alike, and prints for each its
// median, fastest and slowest wall time, its peak memory and the median of
// its round-by-round ratio to the base command.
//
//   trevanox-bench-runs [--runs N] [--warmup N] [--base NAME] [--remove FILE]...
//                       [--compare NAME/OTHER]... -- NAME ARG... [--- NAME ARG...]...
//
// Each command is a name and its words, run without a shell. A word "|"
// starts another stage of a pipeline; "<FILE", ">FILE" and "2>FILE" give a
// stage's standard input, output and error output (else /dev/null). The --remove files are
// removed before every run, so that each run creates its output anew. The
// base is the first command unless --base names another; a command named
// NAME/OTHER is compared with OTHER instead. A run's time is
// from the start of its first stage to the end of its last; its peak is
// the last stage's. Output, one line a command:
//   NAME median_ms=.. min_ms=.. max_ms=.. peak_kb=.. ratio=..
// and one line for each --compare of two commands already timed:
//   NAME/OTHER ratio=..
// Exit status 1 when a run fails or cannot be started, 2 on bad arguments.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Stage {
  std::vector<std::string> words;
  std::string input = "/dev/null";
  std::string output = "/dev/null";
  std::string errors = "/dev/null";
};

struct Command {
  std::string name;
  std::string base;  // the command it is compared with, if not the base
  std::vector<Stage> stages;
  std::vector<double> seconds;
  long peakKb = 0;
};

int usage() {
  std::fprintf(
      stderr,
      "usage: trevanox-bench-runs [--runs N] [--warmup N] [--base NAME] [--remove FILE]... "
      "[--compare NAME/OTHER]... -- NAME ARG... [--- NAME ARG...]...\n");
  return 2;
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void startFailed(const Stage& stage, const char* what) {
  std::fprintf(stderr, "trevanox-bench-runs: %s: %s: %s\n", stage.words[0].c_str(), what,
               std::strerror(errno));
  _exit(127);
}

// Runs the command once; false when a stage fails.
bool runOnce(Command& command, double& seconds) {
  std::vector<pid_t> children;
  int input = -1;  // the previous stage's pipe, for the next one
  const double start = now();
  for (std::size_t s = 0; s < command.stages.size(); ++s) {
    const Stage& stage = command.stages[s];
    const bool last = s + 1 == command.stages.size();
    int pipeEnds[2] = {-1, -1};
    if (!last && pipe(pipeEnds) != 0) {
      std::perror("trevanox-bench-runs: pipe");
      return false;
    }
    const pid_t child = fork();
    if (child < 0) {
      std::perror("trevanox-bench-runs: fork");
      return false;
    }
    if (child == 0) {
      const int in = input >= 0 ? input : open(stage.input.c_str(), O_RDONLY | O_CLOEXEC);
      const int out =
          !last ? pipeEnds[1]
                : open(stage.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      const int err = open(stage.errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
      if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 ||
          dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
        startFailed(stage, "cannot set up its input or output");
      }
      if (!last) {
        close(pipeEnds[0]);
      }
      std::vector<char*> argv;
      for (const std::string& word : stage.words) {
        argv.push_back(const_cast<char*>(word.c_str()));
      }
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      startFailed(stage, "cannot be started");
    }
    children.push_back(child);
    if (input >= 0) {
      close(input);
    }
    if (!last) {
      close(pipeEnds[1]);
      input = pipeEnds[0];
    }
  }
  bool ok = true;
  for (std::size_t s = 0; s < children.size(); ++s) {
    int status = 0;
    rusage usage{};
    while (wait4(children[s], &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // A writer ended by SIGPIPE is no failure: its reader may stop early, as
    // the PAF reader does at the end line while a slow writer still writes.
    const bool closedOnWriter =
        s + 1 < children.size() && WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
    if (!closedOnWriter && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
      std::fprintf(stderr, "trevanox-bench-runs: %s: %s failed (status %d)\n", command.name.c_str(),
                   command.stages[s].words[0].c_str(),
                   WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      ok = false;
    }
    if (s + 1 == children.size()) {
      command.peakKb = std::max(command.peakKb, usage.ru_maxrss);
    }
  }
  seconds = now() - start;
  return ok;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  int warmup = 2;
  std::string baseName;
  std::vector<std::string> removed;
  std::vector<std::string> compared;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      return usage();
    }
    if (option == "--runs") {
      runs = std::atoi(argv[++i]);
    } else if (option == "--warmup") {
      warmup = std::atoi(argv[++i]);
    } else if (option == "--base") {
      baseName = argv[++i];
    } else if (option == "--remove") {
      removed.emplace_back(argv[++i]);
    } else if (option == "--compare") {
      compared.emplace_back(argv[++i]);
    } else {
      return usage();
    }
  }
  if (i >= argc || runs < 1 || warmup < 0) {
    return usage();
  }
  std::vector<Command> commands;
  for (++i; i < argc; ++i) {
    const std::string word = argv[i];
    if (commands.empty() || word == "---") {
      if (word == "---" && ++i >= argc) {
        return usage();
      }
      std::string name = argv[i];
      std::string compared;
      if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
        compared = name.substr(slash + 1);
        name.resize(slash);
      }
      commands.push_back({name, compared, {Stage{}}, {}, 0});
      continue;
    }
    Stage& stage = commands.back().stages.back();
    if (word == "|") {
      commands.back().stages.push_back(Stage{});
    } else if (word.size() > 2 && word.starts_with("2>")) {
      stage.errors = word.substr(2);
    } else if (word.size() > 1 && word[0] == '<') {
      stage.input = word.substr(1);
    } else if (word.size() > 1 && word[0] == '>') {
      stage.output = word.substr(1);
    } else {
      stage.words.push_back(word);
    }
  }
  std::size_t base = 0;
  for (std::size_t c = 0; c < commands.size(); ++c) {
    for (const Stage& stage : commands[c].stages) {
      if (stage.words.empty()) {
        return usage();
      }
    }
    if (commands[c].name == baseName) {
      base = c;
    }
  }
  if (commands.empty() || (!baseName.empty() && commands[base].name != baseName)) {
    return usage();
  }
  const auto positionOf = [&commands](const std::string& name) {
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const Command& other) { return other.name == name; });
    return static_cast<std::size_t>(found - commands.begin());
  };
  // Each command's yardstick, by position.
  std::vector<std::size_t> against(commands.size(), base);
  for (std::size_t c = 0; c < commands.size(); ++c) {
    if (commands[c].base.empty()) {
      continue;
    }
    against[c] = positionOf(commands[c].base);
    if (against[c] == commands.size()) {
      return usage();
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // the --compare ones
  for (const std::string& pair : compared) {
    const std::size_t slash = pair.find('/');
    const std::size_t a = positionOf(pair.substr(0, slash));
    const std::size_t b =
        slash == std::string::npos ? commands.size() : positionOf(pair.substr(slash + 1));
    if (a == commands.size() || b == commands.size()) {
      return usage();
    }
    pairs.emplace_back(a, b);
  }
  const auto medianRatio = [&commands](std::size_t a, std::size_t b) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < commands[a].seconds.size(); ++r) {
      ratios.push_back(commands[a].seconds[r] / commands[b].seconds[r]);
    }
    return median(ratios);
  };

  bool ok = true;
  for (int round = 0; round < warmup + runs; ++round) {
    for (Command& command : commands) {
      for (const std::string& file : removed) {
        unlink(file.c_str());
      }
      double seconds = 0;
      ok = runOnce(command, seconds) && ok;
      if (round >= warmup) {
        command.seconds.push_back(seconds);
      }
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    const Command& command = commands[c];
    const auto [fastest, slowest] =
        std::minmax_element(command.seconds.begin(), command.seconds.end());
    std::printf("%s median_ms=%.1f min_ms=%.1f max_ms=%.1f peak_kb=%ld ratio=%.2f\n",
                command.name.c_str(), median(command.seconds) * 1000, *fastest * 1000,
                *slowest * 1000, command.peakKb, medianRatio(c, against[c]));
  }
  for (const auto& [a, b] : pairs) {
    std::printf("%s/%s ratio=%.2f\n", commands[a].name.c_str(), commands[b].name.c_str(),
                medianRatio(a, b));
  }
  return ok ? 0 : 1;
}
