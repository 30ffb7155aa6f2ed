// Writes a large synthetic name-list report for the benchmarks, in the
// Family Roots or the PAF layout or as a GEDCOM file, with CR LF line ends. The same seed gives
// the same bytes. Prints how many names a reader should extract from it, so
// a run can be checked without a second implementation.
//
//   trevanox-gen-report fr|paf|gedcom OUT [--names N] [--bytes B] [--seed S]
//
// Writing stops once both at least N names and at least B bytes are out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report_generator.hpp"

namespace trevanox::bench {
namespace {

std::uint64_t parseCount(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  std::uint64_t scale = 1;
  if (end != nullptr && (*end == 'k' || *end == 'K')) {
    scale = 1000, ++end;
  } else if (end != nullptr && (*end == 'M' || *end == 'm')) {
    scale = 1000000, ++end;
  } else if (end != nullptr && (*end == 'G' || *end == 'g')) {
    scale = 1000000000, ++end;
  }
  if (end == text || *end != '\0') {
    std::fprintf(stderr, "trevanox-gen-report: not a count: %s\n", text);
    std::exit(2);
  }
  return value * scale;
}

int run(int argc, char** argv) {
  const bool gedcom = argc >= 2 && std::strcmp(argv[1], "gedcom") == 0;
  if (argc < 3 ||
      (std::strcmp(argv[1], "fr") != 0 && std::strcmp(argv[1], "paf") != 0 && !gedcom)) {
    std::fprintf(
        stderr,
        "usage: trevanox-gen-report fr|paf|gedcom OUT [--names N] [--bytes B] [--seed S]\n");
    return 2;
  }
  Goal goal;
  std::uint64_t seed = 1;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--names") == 0) {
      goal.names = parseCount(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--bytes") == 0) {
      goal.bytes = parseCount(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = parseCount(argv[i + 1]);
    } else {
      std::fprintf(stderr, "trevanox-gen-report: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "trevanox-gen-report: option %s needs a value\n", argv[argc - 1]);
    return 2;
  }
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::uint64_t names = 0;
  std::uint64_t bytes = 0;
  {
    Output out(file);
    Random random(seed);
    if (gedcom) {
      names = writeGedcom(out, random, goal);
    } else {
      names = std::strcmp(argv[1], "fr") == 0 ? writeFamilyRoots(out, random, goal)
                                              : writePaf(out, random, goal);
    }
    out.flush();
    bytes = out.bytes() + (gedcom ? 0 : 1);  // the closing Ctrl-Z
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  std::printf("names=%llu bytes=%llu\n", static_cast<unsigned long long>(names),
              static_cast<unsigned long long>(bytes));
  return 0;
}

}  // namespace
}  // namespace trevanox::bench

int main(int argc, char** argv) { return trevanox::bench::run(argc, argv); }
