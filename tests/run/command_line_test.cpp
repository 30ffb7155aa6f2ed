/*
 * Feeds argument lists to parseCommandLine and compares the action, layout, report, list and
 * message it returns with tables of expected values. One table holds the command lines that are
 * accepted, the other those that end in Action::UsageError with an exact message. The remaining
 * tests treat usageText() and versionText() as plain strings and check their line lengths, option
 * names, first line and last line. No state passes from one test to the next, so their order does
 * not matter.
 */
#include "run/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevanox {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, EachSpellingOfTheOptionsMeansTheSame) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    // The rows below are positional, so the order of these fields is part of the table. The
    // defaults let a row stop early: {{"-h"}, Action::Help} gives two values, and verbose stands
    // last because few rows set it.
    ReportLayout layout = ReportLayout::None;
    std::string report = {};
    std::string list = {};
    bool verbose = false;
  };
  // Several rows test more than one rule at once. In {"r.txt", "--verb", "-ffr"} the operand comes
  // before the options, --verb is cut short but still differs from --version, and fr is attached
  // to its letter.
  const Case cases[] = {
      {{}, Action::Interactive},
      // Without -f the layout is told from the report.
      {{"r.txt"}, Action::Convert, ReportLayout::None, "r.txt", "NAMCODE.NMF"},
      {{"-o", "x", "r.txt"}, Action::Convert, ReportLayout::None, "r.txt", "x"},
      {{"-v", "r.txt"}, Action::Convert, ReportLayout::None, "r.txt", "NAMCODE.NMF", true},
      {{"r.txt", "--verb", "-ffr"},
       Action::Convert,
       ReportLayout::FamilyRoots,
       "r.txt",
       "NAMCODE.NMF",
       true},
      {{"-h"}, Action::Help},
      {{"--help"}, Action::Help},
      {{"--he"}, Action::Help},                           // an unambiguous abbreviation
      {{"-f", "fr", "--help", "--bogus"}, Action::Help},  // help ends the parsing
      {{"-V"}, Action::Version},
      {{"--version"}, Action::Version},
      {{"-f", "fr", "r.txt"}, Action::Convert, ReportLayout::FamilyRoots, "r.txt", "NAMCODE.NMF"},
      {{"-fpaf", "r.txt"}, Action::Convert, ReportLayout::Paf, "r.txt", "NAMCODE.NMF"},
      {{"--format=paf", "r.txt"}, Action::Convert, ReportLayout::Paf, "r.txt", "NAMCODE.NMF"},
      // Formats in any letter case.
      {{"-f", "FR", "r.txt"}, Action::Convert, ReportLayout::FamilyRoots, "r.txt", "NAMCODE.NMF"},
      {{"--format=Paf", "r.txt"}, Action::Convert, ReportLayout::Paf, "r.txt", "NAMCODE.NMF"},
      {{"-f", "gedcom", "t.ged"}, Action::Convert, ReportLayout::Gedcom, "t.ged", "NAMCODE.NMF"},
      {{"-fged", "t.ged"}, Action::Convert, ReportLayout::Gedcom, "t.ged", "NAMCODE.NMF"},
      {{"-f", "ged", "--flagged", "t.ged"},
       Action::Flagged,
       ReportLayout::Gedcom,
       "t.ged",
       "NAMCODE.NMF"},
      {{"--format", "fr", "-o", "out.nmf", "r.txt"},
       Action::Convert,
       ReportLayout::FamilyRoots,
       "r.txt",
       "out.nmf"},
      {{"-ffr", "-oout.nmf", "r.txt"},
       Action::Convert,
       ReportLayout::FamilyRoots,
       "r.txt",
       "out.nmf"},
      {{"--output=out.nmf", "--format=fr", "r.txt"},
       Action::Convert,
       ReportLayout::FamilyRoots,
       "r.txt",
       "out.nmf"},
      // Operands may come first; the last of a repeated option counts.
      {{"r.txt", "-f", "fr", "-f", "paf"},
       Action::Convert,
       ReportLayout::Paf,
       "r.txt",
       "NAMCODE.NMF"},
      // "-" names the standard streams; after "--" a dash starts a name.
      {{"-f", "fr", "-o", "-", "-"}, Action::Convert, ReportLayout::FamilyRoots, "-", "-"},
      {{"-f", "fr", "--", "-r.txt"},
       Action::Convert,
       ReportLayout::FamilyRoots,
       "-r.txt",
       "NAMCODE.NMF"},
      {{"-f", "paf", "--flagged", "r.txt"},
       Action::Flagged,
       ReportLayout::Paf,
       "r.txt",
       "NAMCODE.NMF"},
      {{"--flag", "-ffr", "r.txt"},
       Action::Flagged,
       ReportLayout::FamilyRoots,
       "r.txt",
       "NAMCODE.NMF"},
  };
  for (const Case& c : cases) {
    // The first element takes the place of argv[0], the program's name, so the arguments of a case
    // begin at index 1.
    std::vector<std::string> args = {"trevanox"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandLine command = parseCommandLine(args);
    std::string shown;
    // Joins the arguments into a label for failures, since the rows have no names of their own.
    for (const auto& a : c.args) shown += a + " ";
    // The usage error is printed as well, so a row that is refused by mistake shows the reason at
    // once.
    EXPECT_EQ(command.action, c.action) << shown << command.usageError;
    // The other fields are compared just for the two actions that work on a report. The row "-f fr
    // --help --bogus" therefore leaves its layout at None, although a format came before --help.
    if (c.action == Action::Convert || c.action == Action::Flagged) {
      EXPECT_EQ(command.layout, c.layout) << shown;
      EXPECT_EQ(command.verbose, c.verbose) << shown;
      EXPECT_EQ(command.report, c.report) << shown;
      EXPECT_EQ(command.list, c.list) << shown;
    }
  }
}

TEST(CommandLineTest, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string why;
  };
  // Messages are compared whole, down to the quoting. A line feed inside a format is shown as
  // $'\n' between quoted pieces, which keeps the message on one line. In "-qz" the first unknown
  // letter, q, is the one named, and "--f=fr" is ambiguous because both --format and --flagged
  // begin with --f.
  const Case cases[] = {
      {{"-f", "fr"}, "missing report operand"},
      {{"-v"}, "missing report operand"},
      {{"--verbose=yes", "r.txt"}, "option '--verbose' doesn't allow an argument"},
      {{"-f", "fr", "a", "b"}, "extra operand 'b'"},
      {{"-f", "fr", "a", "my b"}, "extra operand 'my b'"},
      {{"-f", "roots", "r.txt"}, "invalid format 'roots' (use fr, paf or gedcom)"},
      {{"-f", "p\naf", "r.txt"}, "invalid format 'p'$'\\n''af' (use fr, paf or gedcom)"},
      {{"--format=", "r.txt"}, "invalid format '' (use fr, paf or gedcom)"},
      {{"-f"}, "option requires an argument -- 'f'"},
      {{"r.txt", "--format"}, "option '--format' requires an argument"},
      {{"-f", "fr", "r.txt", "-o"}, "option requires an argument -- 'o'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-f", "fr", "-qz", "r.txt"}, "invalid option -- 'q'"},
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--f=fr", "r.txt"}, "option '--f=fr' is ambiguous; possibilities: '--format' '--flagged'"},
      {{"--flagged=yes", "-f", "fr", "r.txt"}, "option '--flagged' doesn't allow an argument"},
      {{"--version=2"}, "option '--version' doesn't allow an argument"},
      {{"-f", "fr", "--flagged", "-o", "x", "r.txt"},
       "--flagged writes no list: leave out --output"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"trevanox"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandLine command = parseCommandLine(args);
    // The expected message serves as the label of the failing row.
    EXPECT_EQ(command.action, Action::UsageError) << c.why;
    EXPECT_EQ(command.usageError, c.why);
  }
}

// Walks through the help line by line, from start up to the next line feed at end. A line of 79
// characters passes and one of 80 fails, so the last column stays free.
TEST(CommandLineTest, HelpFitsAnEightyColumnTerminalAndNamesEveryOption) {
  const std::string help(usageText());
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    // This has to be an ASSERT: npos + 1 wraps round to 0, so going on after a missing line end
    // would start again at the top and never finish.
    ASSERT_NE(end, std::string::npos) << "the help does not end with a line end";
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    // Steps over the line feed. After the last line start equals help.size(), which ends the loop.
    start = end + 1;
  }
  for (const char* option :
       {"--format", "--output", "--flagged", "--help", "--version", "-f", "-o", "-h", "-V"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// GNU's layout: name and version, copyright, licence, no warranty.
TEST(CommandLineTest, VersionNamesTheCopyrightAndTheLicence) {
  // TREVANOX_VERSION is joined to its neighbours as adjacent string literals, so the macro has to
  // expand to a string literal.
  EXPECT_EQ(versionText(), "trevanox " TREVANOX_VERSION
                           "\n"
                           "Copyright (C) 2026 The TREVANOX developers\n"
                           "License MIT (Expat): <https://spdx.org/licenses/MIT.html>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
  // Takes one character more than kVersionText holds, so the first line must be exactly that
  // constant and end right after it.
  EXPECT_EQ(versionText().substr(0, kVersionText.size() + 1), std::string(kVersionText) + "\n");
}

TEST(CommandLineTest, HelpEndsWithWhereTheFullDocumentationIs) {
  const std::string help(usageText());
  // The leading line feed makes the sentence start a line of its own, and the trailing one makes
  // it the end of the text.
  const std::string last =
      "\nFull documentation: man trevanox (in the sources: man -l man/trevanox.1)\n";
  // Guards the subtraction below: with a help shorter than the sentence the unsigned difference
  // would wrap and substr would throw.
  ASSERT_GE(help.size(), last.size());
  EXPECT_EQ(help.substr(help.size() - last.size()), last);
}

}  // namespace
}  // namespace trevanox
