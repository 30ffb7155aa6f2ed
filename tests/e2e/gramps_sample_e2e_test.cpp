// A GEDCOM file no one here wrote: the sample Debian's gramps package ships
// with its documentation, checked against a simple reading of its NAME
// lines made apart from the program's reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

// The surnames of the individuals' NAME lines: between the first two
// slashes, else the SURN under the NAME. The file is ASCII or UTF-8 text
// whose NAME lines are ASCII, with LF line ends.
std::string expectedList(const std::string& gedcom) {
  std::istringstream in(gedcom);
  const std::regex record("^0 (@[^@]*@ )?([A-Z_]+).*");
  const std::regex name("^1 NAME (.*)");
  const std::regex surn("^2 SURN (.*)");
  const std::regex slashes("/ *([^/]*[^/ ]) */");
  std::string list;
  std::string line;
  bool individual = false;
  bool waitingForSurn = false;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (std::regex_match(line, m, record)) {
      individual = m[2] == "INDI";
      waitingForSurn = false;
    } else if (individual && std::regex_match(line, m, name)) {
      const std::string value = m[1];
      waitingForSurn = value.find('/') == std::string::npos;
      if (std::regex_search(value, m, slashes)) {
        list += m[1].str() + "\r\n";
      }
    } else if (waitingForSurn && std::regex_match(line, m, surn)) {
      list += m[1].str() + "\r\n";
      waitingForSurn = false;
    } else if (line.rfind("1 ", 0) == 0) {
      waitingForSurn = false;
    }
  }
  return list;
}

class GrampsSampleTest : public E2eTest {};

TEST_F(GrampsSampleTest, GivesTheSurnamesOfItsIndividuals) {
  const std::string scratch = dir_.string();
  const std::string fetch = "cd " + shellQuote(scratch) +
                            " && apt-get download gramps >fetch.log 2>&1"
                            " && dpkg -x gramps_*.deb pkg >>fetch.log 2>&1";
  const std::string sample = scratch + "/pkg/usr/share/doc/gramps/example/gedcom/sample.ged";
  if (std::system(fetch.c_str()) != 0 ||
      !exists("pkg/usr/share/doc/gramps/example/gedcom/sample.ged")) {
    std::string why = readFile("fetch.log");
    while (!why.empty() && why.back() == '\n') {
      why.pop_back();
    }
    GTEST_SKIP() << "the gramps package could not be had (apt-get download gramps): "
                 << why.substr(why.rfind('\n') + 1);
  }
  const std::string gedcom = readFile("pkg/usr/share/doc/gramps/example/gedcom/sample.ged");
  const std::string expected = expectedList(gedcom);
  ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 20) << "the sample changed";

  const std::string run = "cd " + shellQuote(scratch) + " && " + shellQuote(binaryUnderTest()) +
                          " -f gedcom -o sample.nmf " + shellQuote(sample) + " 2>err.txt";
  ASSERT_EQ(std::system(run.c_str()), 0) << readFile("err.txt");
  EXPECT_EQ(readFile("sample.nmf"), expected);
}

}  // namespace
}  // namespace trevanox::e2e
