// Converts a report without a terminal, through the same reader, batch and
// writer code as the program, correction off. For benchmarks and scripts.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "files/run_error.hpp"
#include "run/conversion.hpp"

int main(int argc, char** argv) {
  using namespace trevanox;
  if (argc != 4 || (std::strcmp(argv[3], "fr") != 0 && std::strcmp(argv[3], "paf") != 0)) {
    std::fprintf(stderr, "usage: trevanox-convert REPORT LIST fr|paf\n");
    return 2;
  }
  const ConversionRequest request{
      argv[1], argv[2],
      std::strcmp(argv[3], "fr") == 0 ? ReportLayout::FamilyRoots : ReportLayout::Paf};
  RunError error;
  convertReport(request, error);
  if (error.failed()) {
    std::fprintf(stderr, "trevanox-convert: %s\n", error.message().c_str());
    return 1;
  }
  return 0;
}
