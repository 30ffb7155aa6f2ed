// The key decoder under any bytes: every byte is consumed (nothing stays
// held once the escape delay has passed, and the next key is then taken at
// once), only the delay or ESC ESC makes Esc (so no sequence gives Esc
// followed by its own bytes), every key is a KeyCode the program knows how
// to read, the same bytes split into reads at any points give the same
// keys, and no byte of an OSC, DCS or APC string or of a paste becomes a
// key that answers a prompt.
//
// Input: an option byte (bit 0: an 8-bit locale; bit 1: the terminal has
// key strings of its own; bit 2: the escape delay passes after each read),
// a byte that sets where reads end, then the terminal's bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.hpp"
#include "console/keys.hpp"
#include "fuzz/fuzz_check.hpp"

namespace trevanox::fuzz {
namespace {

KeyDecoderSetup setupFor(std::uint8_t options) {
  KeyDecoderSetup setup;
  if ((options & 1) != 0) {
    std::array<std::int16_t, 128> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = i % 3 == 0 ? -1 : static_cast<std::int16_t>(0x80 + i);
    }
    setup.singleByte = table;
  }
  if ((options & 2) != 0) {
    // xterm's own, and strings that break the common grammar.
    setup.terminalKeys = {{"\x1bOH", keys::kHome},
                          {"\x1b[2~", keys::kIns},
                          {"\x1b"
                           "A",
                           keys::kUp},
                          {"\x1b?p", '0'},
                          {"\x1b[1;2", keys::kF1},
                          {"\x1b[1;2A", keys::kF12}};
  }
  return setup;
}

void drain(KeyDecoder& decoder, std::vector<KeyCode>& keys) {
  while (const auto key = decoder.nextKey()) {
    keys.push_back(*key);
  }
}

// The bytes inside a terminal string or a paste, with the bytes that would
// end it taken out.
std::string inside(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b != 0x1b && b != 0x07 && b != 0x18 && b != 0x1a && b != 0x9c) {
      out.push_back(c);
    }
  }
  return out;
}

// Keys a prompt would take: whatever the decoder gives, bar pasted text.
std::vector<KeyCode> answers(const KeyDecoderSetup& setup, const std::string& bytes) {
  KeyDecoder decoder(setup);
  decoder.feed(bytes);
  std::vector<KeyCode> out;
  while (const auto key = decoder.nextKey()) {
    if (!decoder.lastKeyPasted()) {
      out.push_back(*key);
    } else {
      check(*key >= 0x20 || *key < 0, "a control key out of a paste");
      check(*key > 0, "an extended key out of a paste");
    }
  }
  return out;
}

void checkKeys(const std::vector<KeyCode>& keys) {
  for (KeyCode key : keys) {
    check(key != keys::kNone && key >= -255 && key <= 255, "a key outside the KeyCode range");
  }
}

// Feeds the bytes in reads that end where `cut` says, and collects the
// keys; with `expireEachRead` the escape delay passes after every read.
std::vector<KeyCode> decodeInReads(const KeyDecoderSetup& setup, std::string_view bytes,
                                   std::size_t stride, bool expireEachRead) {
  KeyDecoder decoder(setup);
  std::vector<KeyCode> keys;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::string_view read = bytes.substr(at, stride);
    at += read.size();
    decoder.feed(read);
    const std::size_t before = keys.size();
    drain(decoder, keys);
    if (bytes.find("\x1b\x1b") == std::string_view::npos) {
      for (std::size_t i = before; i < keys.size(); ++i) {
        check(keys[i] != keys::kEsc, "Esc without the escape delay passing");
      }
    }
    if (expireEachRead) {
      decoder.expire();
      const std::size_t held = keys.size();
      drain(decoder, keys);
      std::size_t escs = 0;
      for (std::size_t i = held; i < keys.size(); ++i) {
        escs += keys[i] == keys::kEsc ? 1 : 0;
      }
      check(escs <= 2, "more than ESC ESC's two Escs for one delay");
      check(escs == 0 || read.back() == '\x1b', "Esc for a delay that followed no ESC");
      // A report or string the delay cut short waits for its rest one more
      // delay; no longer.
      check(!decoder.waiting() || decoder.midSequence(), "bytes held after the escape delay");
    }
  }
  decoder.expire();
  drain(decoder, keys);
  decoder.expire();
  drain(decoder, keys);
  check(!decoder.waiting(), "bytes held after two escape delays");
  // The keyboard is never left dead.
  decoder.feed('x');
  check(!decoder.waiting() && decoder.nextKey() == KeyCode{'x'} && !decoder.nextKey(),
        "a key typed after the delay was not taken at once");
  return keys;
}

}  // namespace
}  // namespace trevanox::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevanox;
  using namespace trevanox::fuzz;
  if (size < 2) {
    return 0;
  }
  const KeyDecoderSetup setup = setupFor(data[0]);
  const bool expireEachRead = (data[0] & 4) != 0;
  const std::size_t stride = 1 + data[1] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::vector<KeyCode> whole = decodeInReads(setup, bytes, bytes.size() + 1, false);
  checkKeys(whole);
  check(whole.size() <= bytes.size(), "more keys than bytes");
  std::size_t escBytes = 0;
  for (char c : bytes) {
    escBytes += c == '\x1b' ? 1 : 0;
  }
  const std::string body = inside(bytes);
  for (const char* opener : {"\x1b]", "\x1bP", "\x1b_"}) {
    check(answers(setup, opener + body + "\x1b\\z") == std::vector<KeyCode>{'z'},
          "a byte of a terminal string answered a prompt");
  }
  check(answers(setup, "\x1b[200~" + body + "\x1b[201~z") == std::vector<KeyCode>{'z'},
        "a byte of a paste answered a prompt");
  // Terminal replies with the input's digits as their two numbers, 7-bit
  // and 8-bit: none of them answers a prompt.
  std::string digits;
  for (char c : bytes) {
    if (c >= '0' && c <= '9' && digits.size() < 8) {
      digits.push_back(c);
    }
  }
  const std::string first = digits.substr(0, 4);
  const std::string second = digits.size() > 4 ? digits.substr(4) : "1";
  const std::string numbers = (first.empty() ? "1" : first) + ";" + second;
  for (const char* introducer : {"\x1b[", "\x1b[?", "\x1b[>"}) {
    for (const char* final : {"R", "c", "$y", "t", "u"}) {
      const std::string reply = introducer + numbers + final;
      check(answers(setup, reply + "z") == std::vector<KeyCode>{'z'},
            "a terminal reply answered a prompt");
      if (!setup.singleByte) {
        check(answers(setup, "\xc2\x9b" + reply.substr(2) + "z") == std::vector<KeyCode>{'z'},
              "an 8-bit terminal reply answered a prompt");
      }
    }
  }
  if (escBytes == 0) {
    // Without ESC every byte below 128 is its own key.
    std::size_t ascii = 0;
    std::size_t asciiKeys = 0;
    bool c1 = false;  // an 8-bit control may open a sequence that takes what follows
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      ascii += b < 0x80 && b != 0 && b != 0x03 && b != 0x1a && b != 0x1c ? 1 : 0;
      c1 = c1 || (b >= 0x8f && b <= 0x9f);
    }
    if (c1) {
      ascii = 0;
    }
    for (KeyCode key : whole) {
      asciiKeys += key > 0 && key < 0x80 ? 1 : 0;
    }
    check(asciiKeys >= ascii, "a plain character was lost");
  }
  for (std::size_t split : {std::size_t{1}, stride}) {
    check(decodeInReads(setup, bytes, split, false) == whole,
          "the same bytes in other reads gave other keys");
  }
  if (expireEachRead) {
    checkKeys(decodeInReads(setup, bytes, stride, true));
  }
  return 0;
}
