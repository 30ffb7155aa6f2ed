#include "files/utf16_report.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "files/line_reader.hpp"
#include "support/temp_dir.hpp"

namespace trevanox {
namespace {

using namespace std::chrono_literals;

// A FIFO the screens read (opened without waiting, its first read telling
// whether it has a writer) whose writer sends the start, pauses, then the
// rest: the read ahead waits for the rest instead of failing, and the text
// is decoded whole.
TEST(Utf16ReportTest, AFifoWhoseWriterPausesIsReadAheadToItsEnd) {
  testing::TempDir dir;
  const std::string path = dir.file("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  const int writer = ::open(path.c_str(), O_RDWR);  // Linux lets this not wait
  ASSERT_GE(writer, 0) << std::strerror(errno);
  // "A\r\nÜ\r\n" in UTF-16 LE with a mark, in two writes.
  const std::string first(
      "\xFF\xFE"
      "A\0\r\0\n\0",
      8);
  const std::string rest("\xDC\0\r\0\n\0", 6);
  ASSERT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));

  RunError errors;
  Utf16ReportApi decoding(posixFileApi());
  LineReader reader(errors, decoding);
  std::vector<std::string> lines;
  auto done = std::async(std::launch::async, [&] {
    ReadStatus status = 0;
    std::string line;
    do {
      reader.readLine(path, status, line);
      lines.push_back(line);
    } while (status != -1);
  });
  EXPECT_EQ(done.wait_for(100ms), std::future_status::timeout)
      << "the start was decided before the report's end or 64 KiB";
  ASSERT_EQ(::write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(writer);
  ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(lines, (std::vector<std::string>{"A", "\xC3\x9C", "", ""}));
  EXPECT_FALSE(errors.failed()) << errors.message();
}

// What the layer tells of the report it reads, and when.
TEST(Utf16ReportTest, TellsHowTheOpenReportIsRead) {
  struct Case {
    std::string_view what;
    std::string bytes;
    ReportText text;
    bool marked;
    std::string firstLine;
  };
  const Case cases[] = {
      {"ASCII", "ADAMS\r\n", ReportText::Cp437, false, "ADAMS"},
      {"code page 437", "M\x9ALLER\r\n", ReportText::Cp437, false, "M\x9ALLER"},
      {"UTF-8", "M\xC3\x9CLLER\r\n", ReportText::Utf8, false, "M\xC3\x9CLLER"},
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF"
       "ADAMS\r\n",
       ReportText::Utf8, true, "ADAMS"},
      {"UTF-16 BE", std::string("\0A\0D\0\r\0\n", 8), ReportText::Utf16BigEndian, true, "AD"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.write("report.txt", c.bytes);
    RunError errors;
    Utf16ReportApi decoding(posixFileApi());
    LineReader reader(errors, decoding);
    ASSERT_TRUE(reader.openReport(path));
    EXPECT_FALSE(decoding.reportText()) << c.what;  // nothing read yet
    ReadStatus status = 0;
    EXPECT_EQ(reader.readLine(path, status), c.firstLine) << c.what;
    EXPECT_EQ(decoding.reportText(), c.text) << c.what;
    EXPECT_EQ(decoding.markedUnicode(), c.marked) << c.what;
    // The whole file read: the offset after it is the file's size.
    EXPECT_EQ(decoding.fileOffset(reader.offset()), c.bytes.size()) << c.what;
    reader.readLine("", status);
    EXPECT_FALSE(decoding.reportText()) << c.what;  // closed
  }
}

}  // namespace
}  // namespace trevanox
