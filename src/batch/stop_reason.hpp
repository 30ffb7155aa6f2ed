#pragma once

#include <string>
#include <string_view>

namespace trevanox {

// The name as its report spells it, in characters for the screen: a name
// read as it is holds code page 437 bytes; a respelled one's original is
// UTF-8, shown composed (NFC), so that a letter and its accent are one
// character whatever form the file stored.
std::u32string readCharacters(std::string_view read, bool respelled);

// What made a name stop: the markers it holds, by name and in table order
// ("space, Jr"), and for a respelled name "spelled from " and its original.
std::u32string stopReason(std::string_view name, std::string_view read, bool respelled);

}  // namespace trevanox
