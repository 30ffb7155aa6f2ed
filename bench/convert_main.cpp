// Converts a report without a terminal, through the same reader, batch and
// writer code as the program, correction off. For benchmarks and scripts.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "batch/name_batch.hpp"
#include "files/append_writer.hpp"
#include "files/line_reader.hpp"
#include "files/run_error.hpp"
#include "run/conversion.hpp"
#include "run/run_state.hpp"

int main(int argc, char** argv) {
  using namespace trevanox;
  if (argc != 4 || (std::strcmp(argv[3], "fr") != 0 && std::strcmp(argv[3], "paf") != 0)) {
    std::fprintf(stderr, "usage: trevanox-convert REPORT LIST fr|paf\n");
    return 2;
  }
  RunState run;
  run.inputName = argv[1];
  run.outputName = argv[2];
  run.formatKey = std::strcmp(argv[3], "fr") == 0 ? kFamilyRootsKey : kPafKey;

  RunError error;
  {
    LineReader reader(error);
    AppendWriter writer(error);
    NameBatch batch(run, writer);
    convertReport(run, reader, batch);
  }
  if (error.failed()) {
    std::fprintf(stderr, "trevanox-convert: %s\n", error.message().c_str());
    return 1;
  }
  return 0;
}
