/*
 * Checks which paths ReportStart::check accepts and what it leaves in bytes(), whole() and the
 * RunError. One test runs a table of paths; the other takes one FIFO from no writer, through a
 * silent writer, to a written report, then reads it with LineReader to show that the check
 * consumed nothing.
 */
#include "files/report_start.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/line_reader.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using testing::TempDir;

TEST(ReportStartTest, ReadsTheStartOfAReportAndRefusesWhatTheConversionWould) {
  TempDir dir;
  // 7 characters before the name, 11 in it and CR LF make the 20 bytes expected.
  dir.write("short.txt", "    1  SMITH, John\r\n");
  dir.write("long.txt", std::string(ReportStart::kBytes + 10, 'x'));
  std::filesystem::create_directory(dir.file("adir"));
  struct Case {
    std::string path;
    bool ok;
    std::size_t bytes;
    bool whole;
    std::string message;
  };
  const Case cases[] = {
      {dir.file("short.txt"), true, 20, true, ""},
      {dir.file("long.txt"), true, ReportStart::kBytes, false, ""},
      {dir.file("missing.txt"), false, 0, false, ": No such file or directory"},
      {dir.file("adir"), false, 0, false, ": Is a directory"},
      {"/dev/zero", false, 0, false, ": not a regular file"},
  };
  for (const Case& c : cases) {
    ReportStart start;
    RunError error;
    EXPECT_EQ(start.check(c.path, error, false), c.ok) << c.path;
    EXPECT_EQ(start.bytes().size(), c.bytes) << c.path;
    EXPECT_EQ(start.whole(), c.whole) << c.path;
    EXPECT_EQ(error.failed() ? ": " + error.reasonText() : "", c.message) << c.path;
  }
}

// A FIFO's bytes stay in it for the conversion, and one that no process
// writes is refused when the screens would wait for it in vain.
TEST(ReportStartTest, PeeksIntoAFifoWithoutTakingItsBytes) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    ReportStart start;
    RunError error;
    EXPECT_FALSE(start.check(fifo, error, false));
    EXPECT_EQ(error.reasonText(), "no process is writing it");
  }
  // O_RDWR opens a FIFO at once on Linux; O_WRONLY with O_NONBLOCK would fail with ENXIO while
  // nothing has it open for reading.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  {
    ReportStart start;
    RunError error;
    EXPECT_TRUE(start.check(fifo, error, false));  // a writer with nothing written yet
    EXPECT_EQ(start.bytes(), "");
  }
  const std::string report = "----\r\nSMITH, John  1850\r\n\r\n";
  ASSERT_EQ(::write(writer, report.data(), report.size()), static_cast<ssize_t>(report.size()));
  ReportStart start;
  RunError error;
  ASSERT_TRUE(start.check(fifo, error, false));
  EXPECT_EQ(start.bytes(), report);
  EXPECT_FALSE(start.whole());
  // The conversion still reads every byte.
  ::close(writer);
  // With the writer closed, a FIFO keeps unread bytes only while another descriptor on it is open,
  // so start has to stay in scope until the reading is done.
  LineReader reader(error);
  ReadStatus status = 0;
  std::string all;
  // Every read adds a bar, even the one that sets -1: the report's three lines and two empty reads
  // after them give five.
  do {
    all += std::string(reader.readLine(fifo, status)) + "|";
  } while (status != -1);
  EXPECT_EQ(all, "----|SMITH, John  1850||||");
  EXPECT_FALSE(error.failed()) << error.message();
}

}  // namespace
}  // namespace trevanox
