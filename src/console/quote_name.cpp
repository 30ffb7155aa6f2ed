#include "console/quote_name.hpp"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace trevanox {

namespace {

// What one character of the name asks of the quoting.
struct CharacterNeeds {
  std::size_t length = 1;        // bytes of the name it takes
  bool printable = true;         // else shown as an escape
  bool quote = false;            // the shell would read it otherwise unquoted
  bool doubleQuoteSafe = false;  // means itself between double quotes
};

CharacterNeeds asciiNeeds(char c, std::size_t at, std::size_t nameLength) {
  CharacterNeeds needs;
  switch (c) {
    case '{':
    case '}':
      // Special only as a whole word.
      needs.quote = needs.doubleQuoteSafe = nameLength == 1;
      return needs;
    case '#':
    case '~':
      // Special only at the start of a word.
      needs.quote = needs.doubleQuoteSafe = at == 0;
      return needs;
    case ' ':
    case '\'':
      needs.quote = needs.doubleQuoteSafe = true;
      return needs;
    case '!':
    case '"':
    case '$':
    case '&':
    case '(':
    case ')':
    case '*':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case '^':
    case '`':
    case '|':
      needs.quote = true;
      return needs;
    default:
      break;
  }
  if (std::isalnum(static_cast<unsigned char>(c)) != 0 ||
      std::string_view("%+,-./@]_").find(c) != std::string_view::npos) {
    needs.doubleQuoteSafe = true;
    return needs;
  }
  // Control codes and DEL.
  needs.printable = false;
  needs.quote = true;
  return needs;
}

CharacterNeeds needsAt(std::string_view name, std::size_t at, std::mbstate_t& state) {
  const unsigned char byte = static_cast<unsigned char>(name[at]);
  if (byte < 0x80) {
    return asciiNeeds(name[at], at, name.size());
  }
  CharacterNeeds needs;
  needs.quote = true;
  needs.printable = false;
  if (MB_CUR_MAX == 1) {
    // An 8-bit locale: the byte is a character of its own.
    needs.printable = std::isprint(byte) != 0;
  } else {
    wchar_t wide = 0;
    const std::size_t taken = std::mbrtowc(&wide, name.data() + at, name.size() - at, &state);
    if (taken == static_cast<std::size_t>(-1) || taken == static_cast<std::size_t>(-2) ||
        taken == 0) {
      state = std::mbstate_t{};
      return needs;  // a byte that starts no character: escaped alone
    }
    needs.length = taken;
    needs.printable = std::iswprint(static_cast<wint_t>(wide)) != 0;
  }
  if (needs.printable) {
    needs.quote = false;
    needs.doubleQuoteSafe = true;
  }
  return needs;
}

void appendEscape(std::string& out, unsigned char byte) {
  static constexpr std::string_view kNamed = "abtnvfr";  // \a is 7 ... \r is 13
  out += '\\';
  if (byte >= '\a' && byte <= '\r') {
    out += kNamed[byte - '\a'];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

std::string quote(std::string_view name, bool always) {
  bool quote = always || name.empty();
  bool hasSingleQuote = false;
  bool doubleQuoteSafe = true;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < name.size();) {
    const CharacterNeeds needs = needsAt(name, at, state);
    quote = quote || needs.quote;
    hasSingleQuote = hasSingleQuote || name[at] == '\'';
    doubleQuoteSafe = doubleQuoteSafe && needs.printable && needs.doubleQuoteSafe;
    at += needs.length;
  }
  if (!quote) {
    return std::string(name);
  }
  if (hasSingleQuote && doubleQuoteSafe) {
    return '"' + std::string(name) + '"';
  }
  // In single quotes; a quote as '\'', unprintable bytes as $'\ooo'.
  std::string out = "'";
  bool inEscape = false;  // inside $'...'
  state = std::mbstate_t{};
  for (std::size_t at = 0; at < name.size();) {
    const CharacterNeeds needs = needsAt(name, at, state);
    if (!needs.printable) {
      if (!inEscape) {
        out += "'$'";
        inEscape = true;
      }
      for (std::size_t i = 0; i < needs.length; ++i) {
        appendEscape(out, static_cast<unsigned char>(name[at + i]));
      }
    } else if (name[at] == '\'') {
      out += "'\\''";
      inEscape = false;
    } else {
      if (inEscape) {
        out += "''";
        inEscape = false;
      }
      out.append(name.substr(at, needs.length));
    }
    at += needs.length;
  }
  out += '\'';
  return out;
}

}  // namespace

std::string quotedName(std::string_view name) { return quote(name, false); }

std::string quotedWord(std::string_view word) { return quote(word, true); }

}  // namespace trevanox
