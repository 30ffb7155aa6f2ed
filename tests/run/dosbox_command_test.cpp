#include "run/dosbox_command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevanox {
namespace {

// The forms were found by mounting such directories in DOSBox 0.74 and
// running a batch file there; tests/e2e runs a few of them for real.
TEST(MountArgumentTest, QuotesAsDosboxMountTakesIt) {
  const struct {
    std::string directory;
    std::string text;  // empty: cannot be mounted
  } cases[] = {
      {"/home/ann/lists", "\"/home/ann/lists\""},
      {"/", "\"/\""},
      {"/home/ann/My Lists", "\"/home/ann/My Lists\""},
      {"/a\tb", "\"/a\tb\""},
      // Characters the DOS shell would take as redirection or separators.
      {"/a>b<c|d;e,f=g&h^i'j\\k", "\"/a>b<c|d;e,f=g&h^i'j\\k\""},
      // Each command is a line of AUTOEXEC.BAT, where %PATH% is a variable.
      {"/100%/a%PATH%b", "\"/100%%/a%%PATH%%b\""},
      {"/caf\xc3\xa9", "\"/caf\xc3\xa9\""},
      // A double quote cannot stand inside quotes, but bare it is kept.
      {"/a\"b", "/a\"b"},
      {"/a\"b%c", "/a\"b%%c"},
      {"/a\"b c", ""},
      {"/a\"b\tc", ""},
      {"/a\"b>c", ""},
      {"/a\"b<c", ""},
      {"/a\"b|c", ""},
      // A line end or other control character ends or breaks the command.
      {"/a\nb", ""},
      {"/a\rb", ""},
      {"/a\x01"
       "b",
       ""},
      {"/a\x1a"
       "b",
       ""},
      // DOSBox aborts on a longer one.
      {"/" + std::string(kLongestMountedDirectory - 1, 'x'),
       "\"/" + std::string(kLongestMountedDirectory - 1, 'x') + "\""},
      {"/" + std::string(kLongestMountedDirectory, 'x'), ""},
  };
  for (const auto& c : cases) {
    const MountArgument argument = mountArgument(c.directory);
    EXPECT_EQ(argument.text, c.text) << c.directory;
    EXPECT_EQ(argument.reason.empty(), !c.text.empty()) << c.directory;
  }
}

TEST(MountArgumentTest, SaysWhyADirectoryCannotBeMounted) {
  EXPECT_EQ(mountArgument("/a\"b c").reason,
            "its name holds a double quote and a blank, <, > or |");
  EXPECT_EQ(mountArgument("/a\nb").reason, "its name holds a control character");
  EXPECT_EQ(mountArgument("/" + std::string(300, 'x')).reason, "its name is longer than 238 bytes");
}

TEST(DosboxCommandTest, MountsTheListsDirectoryAsCAndTheProgramsAsD) {
  const struct {
    const char* name;
    std::string current;
    std::string program;
    std::string dosName;
    std::vector<std::string> arguments;
  } cases[] = {
      {"beside the list",
       "/home/ann",
       "/home/ann",
       "NAMCODE.EXE",
       {"-noautoexec", "-c", "mount c \"/home/ann\"", "-c", "c:", "-c", "NAMCODE.EXE", "-c",
        "exit"}},
      {"elsewhere",
       "/home/ann",
       "/opt/dos tools",
       "NAMCODE.COM",
       {"-noautoexec", "-c", "mount c \"/home/ann\"", "-c", "mount d \"/opt/dos tools\"", "-c",
        "c:", "-c", "D:\\NAMCODE.COM", "-c", "exit"}},
      {"a batch file is called, so that exit still follows",
       "/home/ann",
       "/home/ann",
       "NAMCODE.BAT",
       {"-noautoexec", "-c", "mount c \"/home/ann\"", "-c", "c:", "-c", "CALL NAMCODE.BAT", "-c",
        "exit"}},
      {"a batch file elsewhere",
       "/",
       "/usr/local/bin",
       "NAMCODE.BAT",
       {"-noautoexec", "-c", "mount c \"/\"", "-c", "mount d \"/usr/local/bin\"", "-c", "c:", "-c",
        "CALL D:\\NAMCODE.BAT", "-c", "exit"}},
  };
  for (const auto& c : cases) {
    const DosboxCommand command = dosboxCommand(c.current, c.program, c.dosName);
    EXPECT_EQ(command.arguments, c.arguments) << c.name;
    EXPECT_EQ(command.unmountable, "") << c.name;
  }
}

TEST(DosboxCommandTest, NamesTheDirectoryItCannotMount) {
  const struct {
    std::string current;
    std::string program;
  } cases[] = {
      {"/home/ann/\"x y\"", "/opt/dos"},
      {"/home/ann", "/opt/\"x y\""},
  };
  for (const auto& c : cases) {
    const DosboxCommand command = dosboxCommand(c.current, c.program, "NAMCODE.EXE");
    EXPECT_TRUE(command.arguments.empty());
    EXPECT_EQ(command.unmountable,
              c.current.find('"') != std::string::npos ? c.current : c.program);
    EXPECT_EQ(command.reason, "its name holds a double quote and a blank, <, > or |");
  }
}

}  // namespace
}  // namespace trevanox
