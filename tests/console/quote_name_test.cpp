/*
 * Compares shell-quoted strings with their exact expected bytes, written as C++ literals that add
 * a layer of backslashes of their own. The result depends on the active locale, so a LocaleGuard
 * is set up before the quoting calls. quotedName leaves a plain name bare, while quotedWord puts
 * quotes around it as well.
 */
#include "console/quote_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/locale_guard.hpp"

namespace trevanox {
namespace {

using testing::LocaleGuard;

struct QuoteCase {
  // The locale decides which bytes count as printable: the two bytes of é stay as they are in
  // C.UTF-8, but in C they become the octal escapes \303\251.
  const char* locale;
  std::string name;
  std::string shown;  // what coreutils 9.1's cat prints for the same name
};

TEST(QuoteName, FileNamesAreQuotedAsCoreutilsQuotesThem) {
  // Single quotes are the usual form. An apostrophe switches to double quotes, as in "Ann's.txt",
  // unless the name also holds something like $ or !, as in it's $x; then the apostrophe is
  // written as \' between single-quoted pieces. Control bytes go into $'...' pieces.
  const std::vector<QuoteCase> cases = {
      {"C.UTF-8", "roots.txt", "roots.txt"},
      {"C.UTF-8", "no/such/dir/list", "no/such/dir/list"},
      {"C.UTF-8", "-dash,a%b+c@d]e_f", "-dash,a%b+c@d]e_f"},
      {"C.UTF-8", "", "''"},
      {"C.UTF-8", "my roots.txt", "'my roots.txt'"},
      {"C.UTF-8", "Ann's.txt", "\"Ann's.txt\""},
      {"C.UTF-8", "Ann's list.txt", "\"Ann's list.txt\""},
      {"C.UTF-8", "''", "\"''\""},
      {"C.UTF-8", "it's $x", "'it'\\''s $x'"},
      {"C.UTF-8", "it's!", "'it'\\''s!'"},
      {"C.UTF-8", "it's \"x\"", "'it'\\''s \"x\"'"},
      {"C.UTF-8", "a\"b", "'a\"b'"},
      {"C.UTF-8", "x$y `z` a\\b", "'x$y `z` a\\b'"},
      {"C.UTF-8", "a:b", "'a:b'"},
      {"C.UTF-8", "a=b", "'a=b'"},
      {"C.UTF-8", "a*b?", "'a*b?'"},
      // # and ~ only at the start, { and } only alone.
      {"C.UTF-8", "a#b~c", "a#b~c"},
      {"C.UTF-8", "#a", "'#a'"},
      {"C.UTF-8", "~a", "'~a'"},
      {"C.UTF-8", "{", "'{'"},
      {"C.UTF-8", "a{}", "a{}"},
      {"C.UTF-8", "it's{", "'it'\\''s{'"},
      // Control codes and bytes the locale cannot print.
      {"C.UTF-8", "a\nb", "'a'$'\\n''b'"},
      {"C.UTF-8", "tab\there", "'tab'$'\\t''here'"},
      {"C.UTF-8",
       "a\x0b"
       "b\fc\bd\ae\rf",
       "'a'$'\\v''b'$'\\f''c'$'\\b''d'$'\\a''e'$'\\r''f'"},
      {"C.UTF-8", "\x1b[31m", "''$'\\033''[31m'"},
      {"C.UTF-8", "a\x7f", "'a'$'\\177'"},
      {"C.UTF-8", "\xff", "''$'\\377'"},
      {"C.UTF-8", "\x01it's", "''$'\\001''it'\\''s'"},
      {"C.UTF-8", "a\x01'", "'a'$'\\001'\\'''"},
      {"C.UTF-8", "x'\x01'y", "'x'\\'''$'\\001'\\''y'"},
      {"C.UTF-8", "caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
      {"C.UTF-8", "caf\xc3\xa9x\xff", "'caf\xc3\xa9x'$'\\377'"},
      {"C.UTF-8", "it's \xc3\xa9", "\"it's \xc3\xa9\""},
      // The C locale prints ASCII only.
      {"C", "caf\xc3\xa9", "'caf'$'\\303\\251'"},
      {"C", "\xc3\xa9'", "''$'\\303\\251'\\'''"},
      {"C", "my roots.txt", "'my roots.txt'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.shown);
    LocaleGuard locale(c.locale);
    EXPECT_EQ(quotedName(c.name), c.shown);
  }
}

// Where coreutils's output has an extra '' in front (a quote before the first
// escape), ours is the same word without it.
TEST(QuoteName, AQuoteBeforeAnEscapeNeedsNoLeadingEmptyQuotes) {
  LocaleGuard locale("C.UTF-8");
  // The shell joins four pieces into one word here: 'it', \', 's' and $'\001'.
  EXPECT_EQ(quotedName("it's\x01"), "'it'\\''s'$'\\001'");
}

// An apostrophe still picks double quotes and a line end still splits the word into pieces; only
// the bare form is ruled out.
TEST(QuoteName, WordsAreAlwaysQuoted) {
  LocaleGuard locale("C.UTF-8");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"foo", "'foo'"},         {"", "''"}, {"xterm 256", "'xterm 256'"}, {"it's", "\"it's\""},
      {"a\nb", "'a'$'\\n''b'"},
  };
  for (const auto& [word, shown] : cases) {
    EXPECT_EQ(quotedWord(word), shown);
  }
}

}  // namespace
}  // namespace trevanox
