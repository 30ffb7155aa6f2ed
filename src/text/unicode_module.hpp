#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/spelling_notes.hpp"
#include "text/text_encoding.hpp"

namespace trevanox {

// What the program asks of ICU. The code that calls ICU is a shared module
// of the package (unicode.so), loaded at the first text that needs it:
// ICU's libraries cost every start-up more than the program's own work on
// a short report, and only GEDCOM files and reports re-saved in Unicode
// need them.

// Cp437Speller, behind the module's boundary.
class ModuleSpeller {
 public:
  virtual ~ModuleSpeller() = default;
  // Views into the speller's memory, valid until its next call.
  virtual SpelledName spellName(TextEncoding encoding, std::string_view text,
                                std::string_view language) = 0;
};

// UTF-16 to UTF-8 in pieces (see Utf16Decoder).
class Utf16Conversion {
 public:
  virtual ~Utf16Conversion() = default;
  virtual void decode(std::string_view raw, bool last, std::string& out) = 0;
};

class UnicodeModule {
 public:
  virtual std::unique_ptr<ModuleSpeller> makeSpeller(std::size_t cacheCapacity) const = 0;
  // Null when ICU has no converter (it always has).
  virtual std::unique_ptr<Utf16Conversion> makeUtf16Decoder(Utf16Order order) const = 0;
  // UTF-8 as composed (NFC) characters; bytes that are no UTF-8 are U+FFFD.
  virtual std::u32string composedCharacters(std::string_view utf8) const = 0;

 protected:
  ~UnicodeModule() = default;
};

// The module, loaded at the first call from beside the program as it was
// installed (or built). Throws std::runtime_error, saying why, when it
// cannot be loaded.
const UnicodeModule& unicodeModule();

}  // namespace trevanox

// The module's one exported symbol.
extern "C" const trevanox::UnicodeModule* trevanox_unicode_module();
