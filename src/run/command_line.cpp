/*
 * Turns the program's arguments into one CommandLine value and holds the help and version texts.
 * parseCommandLine lets getopt_long walk a copy of the arguments, fills in the settings as options
 * arrive, and judges the operands once the walk is over. A refused argument ends the parse at once
 * with a UsageError worded here, getopt's own messages being switched off. getopt works through
 * globals (optind, optopt, optarg), so two parses must not run at the same time.
 */
#include "run/command_line.hpp"

#include <getopt.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <string_view>

#include "console/quote_name.hpp"
#include "run/run_driver.hpp"

namespace trevanox {

namespace {

// Long options without a short form.
constexpr int kFlaggedOption = 256;

constexpr const char* kShortOptions = ":hVvf:o:";  // ':' first: a missing argument returns ':'
// A null flag field makes getopt_long return the last field, so a long option and its letter meet
// in one case of the switch; 256 is no char value and cannot clash with a letter. The all-null
// entry ends the table for getopt and for the loop in unknownLongOption.
const option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"format", required_argument, nullptr, 'f'},
    {"output", required_argument, nullptr, 'o'},
    {"flagged", no_argument, nullptr, kFlaggedOption},
    {"verbose", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

// Starts from a fresh CommandLine, so settings read before the refusal are not carried along.
CommandLine refused(std::string why) {
  CommandLine command;
  command.action = CommandLine::Action::UsageError;
  command.usageError = std::move(why);
  return command;
}

// How the user wrote the option getopt stopped at: "--format" or "-f".
std::string spelled(const char* argument, int shortOption) {
  if (argument != nullptr && std::strncmp(argument, "--", 2) == 0) {
    // "--form=x" gives "--form": as the user typed it, without the value.
    const char* equals = std::strchr(argument, '=');
    return equals == nullptr ? std::string(argument) : std::string(argument, equals);
  }
  // A letter can sit inside a cluster such as -vo, so the option is rebuilt from the letter alone.
  return std::string("-") + static_cast<char>(shortOption);
}

// "--bogus" is unrecognized; "--f" is ambiguous between the long options
// it begins, which are named.
std::string unknownLongOption(const char* argument) {
  const std::string_view given(argument);
  // Cut to the bare name: "--f=paf" becomes "f". Without an '=', find gives npos and the rest
  // stays whole.
  std::string_view name = given.substr(given.starts_with("--") ? 2 : 0);
  name = name.substr(0, name.find('='));
  std::string possibilities;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (!name.empty() && std::string_view(o->name).starts_with(name)) {
      possibilities += " " + quotedWord(std::string("--") + o->name);
    }
  }
  // A match is added with a blank in front, so a blank after position 0 means at least two
  // matches: --ver finds --version and --verbose.
  if (possibilities.find(' ', 1) != std::string::npos) {
    return "option " + quotedWord(argument) + " is ambiguous; possibilities:" + possibilities;
  }
  return "unrecognized option " + quotedWord(argument);
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine command;
  // With no arguments, or not even a program name, the default action Interactive stands and the
  // list name stays empty.
  if (args.size() <= 1) {
    return command;
  }
  // getopt_long permutes the array it is given: give it copies.
  std::vector<std::string> copies(args);
  // getopt reorders these pointers, not the strings. They and optarg point into `copies`, so what
  // is kept must be copied into `command` before the return.
  std::vector<char*> argv;
  for (std::string& arg : copies) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  // getopt keeps its place in globals: 0 starts it afresh on every call.
  optind = 0;
  opterr = 0;
  bool listGiven = false;
  bool flagged = false;
  // The list has a name from here on, so listGiven records whether --output was used, even with
  // this same name.
  command.list = std::string(kDefaultListName);
  for (;;) {
    const int option = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (option == -1) {
      break;
    }
    // The element getopt last stepped past. For a refused long option that is the option itself;
    // for a letter with others behind it, as x in -xv, it is still the element before, so the
    // refusals of short options go by optopt.
    const char* const seen = argv[optind - 1];
    switch (option) {
      // Help and version end the parse on the spot: "--help -f bad" prints the help, while "-f bad
      // --help" is refused.
      case 'h':
        command.action = CommandLine::Action::Help;
        return command;
      case 'V':
        command.action = CommandLine::Action::Version;
        return command;
      // A later -f overrides an earlier one, but each value must be valid: "-f bad -f paf" is
      // refused.
      case 'f':
        // In any letter case: -f FR, -f Paf.
        if (strcasecmp(optarg, "fr") == 0) {
          command.layout = ReportLayout::FamilyRoots;
        } else if (strcasecmp(optarg, "paf") == 0) {
          command.layout = ReportLayout::Paf;
        } else if (strcasecmp(optarg, "gedcom") == 0 || strcasecmp(optarg, "ged") == 0) {
          command.layout = ReportLayout::Gedcom;
        } else {
          return refused("invalid format " + quotedWord(optarg) + " (use fr, paf or gedcom)");
        }
        break;
      case 'v':
        command.verbose = true;
        break;
      case 'o':
        command.list = optarg;
        listGiven = true;
        break;
      case kFlaggedOption:
        flagged = true;
        break;
      // getopt_long's own words, as every GNU tool says them.
      case ':':
        if (std::strncmp(seen, "--", 2) == 0) {
          return refused("option " + quotedWord(spelled(seen, optopt)) + " requires an argument");
        }
        return refused("option requires an argument -- " +
                       quotedWord(std::string(1, static_cast<char>(optopt))));
      default:
        // A known option refused: only a long one given "=value" that takes none.
        if (optopt == 'h' || optopt == 'V' || optopt == 'v' || optopt == kFlaggedOption) {
          // optopt holds the option's value from the table: --help=x leaves 'h'. This has to come
          // before the next test, which these values would pass too.
          return refused("option " + quotedWord(spelled(seen, optopt)) +
                         " doesn't allow an argument");
        }
        // An unknown letter is left in optopt; for an unknown or ambiguous long option optopt is
        // 0.
        if (optopt != 0) {
          return refused("invalid option -- " +
                         quotedWord(std::string(1, static_cast<char>(optopt))));
        }
        return refused(unknownLongOption(seen));
    }
  }

  // Checked after the loop, so the order of the two options does not matter.
  if (flagged && listGiven) {
    return refused("--flagged writes no list: leave out --output");
  }
  // getopt has moved the operands behind the options: "REPORT -v" and "-v REPORT" both leave
  // REPORT at argv[optind].
  if (optind >= argc) {
    return refused("missing report operand");
  }
  if (optind + 1 < argc) {
    return refused("extra operand " + quotedWord(argv[optind + 1]));
  }
  command.report = argv[optind];
  command.action = flagged ? CommandLine::Action::Flagged : CommandLine::Action::Convert;
  return command;
}

// A view of a string literal, valid for the whole run. Options, layout names and the default list
// name are written out here, so a change to them in the parse must be repeated here.
std::string_view usageText() {
  return "Usage: trevanox\n"
         "  or:  trevanox [-f fr|paf|gedcom] [-o LIST] [-v] REPORT\n"
         "  or:  trevanox [-f fr|paf|gedcom] --flagged REPORT\n"
         "Convert a Family Roots or PAF name-list report, or a GEDCOM file, into a\n"
         "name list for NAMCODE.\n"
         "\n"
         "Without arguments, the interactive full-screen program: it asks for the\n"
         "report, the list, the layout and whether names are to be corrected.\n"
         "With a REPORT it converts it without screens and without correction.\n"
         "Without -f the layout is told from the report's start; -f reads it as\n"
         "asked (with a warning when it looks like another layout).\n"
         "\n"
         "  -f, --format=LAYOUT  the report's layout: fr Family Roots, paf PAF,\n"
         "                       gedcom (or ged) a GEDCOM file: each NAME of a person\n"
         "                       gives its surname, in code page 437\n"
         "  -o, --output=LIST    the list file (default NAMCODE.NMF)\n"
         "  -v, --verbose        print what was written on standard error\n"
         "      --flagged        print LINE: NAME for each name that correction would\n"
         "                       stop at, and write no list\n"
         "  -h, --help           print this help and end\n"
         "  -V, --version        print the version and end\n"
         "\n"
         "A REPORT of - is standard input, a LIST of - standard output.\n"
         "Exit status: 0 when a list was written (or the names were printed),\n"
         "1 when a file failed or the report gave no names, 2 on a usage error\n"
         "or when the layout cannot be told.\n"
         "\n"
         "Full documentation: man trevanox (in the sources: man -l man/trevanox.1)\n";
}

std::string_view versionText() {
  // Static because the returned view points into it; a plain local would be gone on return.
  static const std::string text =
      std::string(kVersionText) +
      "\n"
      "Copyright (C) 2026 The TREVANOX developers\n"
      "License MIT (Expat): <https://spdx.org/licenses/MIT.html>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  return text;
}

}  // namespace trevanox
