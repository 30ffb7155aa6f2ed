// The program's two shared modules, as a user meets them: ICU is loaded only
// by a report that needs it (GEDCOM names beyond ASCII, a report re-saved in
// Unicode), curses only by the screens, and a module is taken from beside
// the program alone, never from where the environment or the current
// directory point.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.hpp"

namespace trevanox::e2e {
namespace {

// A DOS Family Roots report (CR LF, a code page 437 byte) and its saving
// by today's editors, and GEDCOM files in ASCII and with a Cyrillic name.
struct ReportCase {
  const char* name;
  const char* file;
  std::string bytes;
  const char* formatKey;
  bool needsIcu;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

const ReportCase kReports[] = {
    {"DosFamilyRoots", "roots.txt",
     "    1  ADAMS, John Quincy              1767\r\n"
     "    2  M\x9aLLER, Hans                     1790\r\n",
     "1", false},
    {"FamilyRootsResavedAsUtf8", "roots.txt",
     "\xEF\xBB\xBF    1  ADAMS, John Quincy              1767\r\n"
     "    2  M\u00DCLLER, Hans                     1790\r\n",
     "1", true},
    {"AsciiGedcom", "tree.ged",
     "0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME John /Smith/\r\n0 TRLR\r\n", "3", false},
    {"CyrillicGedcom", "tree.ged",
     "0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME Ivan /\u0417\u044B\u043A\u043E\u0432/\r\n"
     "0 TRLR\r\n",
     "3", true},
};

std::string mapsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs a shell command line in dir, standard error with standard output.
ToolResult runIn(const std::filesystem::path& dir, const std::string& commandLine) {
  return runTool({"sh", "-c", "cd " + shellQuote(dir.string()) + " && " + commandLine + " 2>&1"});
}

class ModuleReportE2eTest : public E2eTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ModuleReportE2eTest, TheScreensLoadIcuOnlyForAReportThatNeedsIt) {
  const ReportCase& c = GetParam();
  writeFile(c.file, c.bytes);
  auto session = start(withPidFile());
  ASSERT_NO_FATAL_FAILURE(answerDialogue(*session, {c.file, "", c.formatKey, "n"}));
  ASSERT_TRUE(session->waitForQuietPrompt("Finished...want to start NAMCODE (Y/n)?", 11, 15));
  const std::string maps = mapsOf(programPid());
  EXPECT_TRUE(holds(maps, "/trevanox/terminal.so")) << maps;
  EXPECT_TRUE(holds(maps, "libncursesw")) << maps;
  EXPECT_EQ(holds(maps, "/trevanox/unicode.so"), c.needsIcu) << maps;
  EXPECT_EQ(holds(maps, "libicuuc"), c.needsIcu) << maps;
  session->sendKeys("n");
  EXPECT_EQ(session->waitForExit(), 0);
  EXPECT_TRUE(exists("NAMCODE.NMF"));
}

TEST_P(ModuleReportE2eTest, TheCommandLineLoadsNeitherCursesNorIcuUnlessNeeded) {
  const ReportCase& c = GetParam();
  writeFile(c.file, c.bytes);
  // The dynamic loader names every library it loads, dlopen's too.
  const ToolResult run =
      runIn(dir_, "LD_DEBUG=files " + shellQuote(binaryUnderTest()) + " -o list.nmf " + c.file);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(holds(run.output, "libncursesw")) << run.output;
  EXPECT_EQ(holds(run.output, "libicuuc"), c.needsIcu) << run.output;
  EXPECT_TRUE(exists("list.nmf"));
}

INSTANTIATE_TEST_SUITE_P(Reports, ModuleReportE2eTest, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return std::string(info.param.name); });

// The program copied where its modules are not, run from a directory that
// holds a lib/trevanox/ of its own and with LD_LIBRARY_PATH pointing there.
class MissingModuleE2eTest : public E2eTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "copy/bin");
    std::filesystem::copy_file(binaryUnderTest(), program_);
    std::filesystem::create_directories(dir_ / "lib/trevanox");
    writeFile("lib/trevanox/unicode.so", "not a module\n");
    writeFile("lib/trevanox/terminal.so", "not a module\n");
    writeFile("roots.txt", "    1  ADAMS, John Quincy              1767\r\n");
    writeFile("tree.ged", kReports[3].bytes);
  }
  std::string run(const std::string& arguments) {
    return "LD_LIBRARY_PATH=" + shellQuote((dir_ / "lib/trevanox").string()) + " " +
           shellQuote(program_.string()) + " " + arguments;
  }
  // Its message, naming where the module was looked for: the library
  // directory beside the program's bin/.
  void expectCannotLoad(const std::string& message, const std::string& module) const {
    const std::string start = "trevanox: cannot load " + (dir_ / "copy/bin/../lib/").string();
    const std::string end = "/trevanox/" + module + ": No such file or directory\n";
    EXPECT_TRUE(message.starts_with(start) && message.ends_with(end) &&
                message.find('\n') == message.size() - 1)
        << message;
  }
  const std::filesystem::path program_ = dir_ / "copy/bin/trevanox";
};

TEST_F(MissingModuleE2eTest, AReportThatNeedsNoModuleIsConvertedWithout) {
  const ToolResult converted = runIn(dir_, run("-o list.nmf roots.txt"));
  EXPECT_EQ(converted.status, 0) << converted.output;
  EXPECT_EQ(readFile("list.nmf"), "ADAMS\r\n");
}

TEST_F(MissingModuleE2eTest, AMissingModuleIsToldByItsPlaceBesideTheProgram) {
  const ToolResult spelled = runIn(dir_, run("-o list.nmf tree.ged"));
  EXPECT_EQ(spelled.status, 1);
  expectCannotLoad(spelled.output, "unicode.so");
  EXPECT_FALSE(exists("list.nmf"));

  auto session = start(run("2>screens.err"));
  EXPECT_EQ(session->waitForExit(), 1);
  expectCannotLoad(readFile("screens.err"), "terminal.so");
}

}  // namespace
}  // namespace trevanox::e2e
