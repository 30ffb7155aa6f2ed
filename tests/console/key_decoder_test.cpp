#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/keys.hpp"

namespace trevanox {
namespace {

using namespace std::string_literals;

constexpr KeyCode kUnknown = keys::kOtherExtended;

// Feeds the bytes, lets the escape delay pass, and collects the keys.
std::vector<KeyCode> decode(const std::string& bytes, KeyDecoderSetup setup = {}) {
  KeyDecoder decoder(std::move(setup));
  decoder.feed(bytes);
  // The terminal lets the delay pass again while bytes are held.
  for (int pause = 0; pause < 3 && decoder.waiting(); ++pause) {
    decoder.expire();
  }
  std::vector<KeyCode> out;
  while (const auto key = decoder.nextKey()) {
    out.push_back(*key);
  }
  EXPECT_FALSE(decoder.waiting()) << "bytes still held after the delay";
  return out;
}

struct DecodeCase {
  std::string bytes;
  std::vector<KeyCode> keys;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
  for (unsigned char b : c.bytes) {
    if (b == 0x1b) {
      *os << "ESC ";
    } else if (b >= 0x20 && b < 0x7f) {
      *os << b << ' ';
    } else {
      *os << "\\x" << std::hex << static_cast<int>(b) << std::dec << ' ';
    }
  }
}

class CommonForms : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CommonForms, GiveOneKeyPerSequence) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(decode(c.bytes), c.keys);
  // The same bytes a byte at a time, with no delay between them.
  KeyDecoder decoder;
  std::vector<KeyCode> bytewise;
  for (unsigned char b : c.bytes) {
    decoder.feed(b);
    while (const auto key = decoder.nextKey()) {
      bytewise.push_back(*key);
    }
  }
  for (int pause = 0; pause < 3 && decoder.waiting(); ++pause) {
    decoder.expire();
  }
  while (const auto key = decoder.nextKey()) {
    bytewise.push_back(*key);
  }
  EXPECT_EQ(bytewise, c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    EditingKeys, CommonForms,
    ::testing::Values(
        DecodeCase{"\x1b[1~", {keys::kHome}}, DecodeCase{"\x1b[7~", {keys::kHome}},
        DecodeCase{"\x1b[H", {keys::kHome}}, DecodeCase{"\x1bOH", {keys::kHome}},
        DecodeCase{"\x1b[4~", {keys::kEnd}}, DecodeCase{"\x1b[8~", {keys::kEnd}},
        DecodeCase{"\x1b[F", {keys::kEnd}}, DecodeCase{"\x1bOF", {keys::kEnd}},
        DecodeCase{"\x1b[2~", {keys::kIns}}, DecodeCase{"\x1b[3~", {keys::kDel}},
        DecodeCase{"\x1b[5~", {keys::kPgUp}}, DecodeCase{"\x1b[6~", {keys::kPgDn}},
        DecodeCase{"\x1b[A\x1b[B\x1b[C\x1b[D", {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
        DecodeCase{"\x1bOA\x1bOB\x1bOC\x1bOD", {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
        // The keypad's centre key.
        DecodeCase{"\x1b[E\x1bOE\x1b[G", {keys::kCentre, keys::kCentre, keys::kCentre}},
        DecodeCase{"\x1b[Z", {keys::kShiftTab}}));

INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, CommonForms,
    ::testing::Values(DecodeCase{"\x1bOP\x1bOQ\x1bOR\x1bOS", {-59, -60, -61, -62}},
                      DecodeCase{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {-59, -60, -61, -62}},
                      DecodeCase{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {-59, -60, -61, -62, -63}},
                      DecodeCase{"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                                 {-63, -64, -65, -66, -67, keys::kF10}},
                      DecodeCase{"\x1b[23~\x1b[24~", {keys::kF11, keys::kF12}}));

// xterm's modifier parameter, and the older forms some terminals send.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, CommonForms,
    ::testing::Values(DecodeCase{"\x1b[1;5D", {keys::kCtrlLeft}},
                      DecodeCase{"\x1b[1;5C", {keys::kCtrlRight}},
                      DecodeCase{"\x1b[1;2P\x1b[1;5Q\x1b[13;3~", {-84, -95, -106}},
                      DecodeCase{"\x1bO5P\x1bO2S", {-94, -87}},
                      DecodeCase{"\x1b[15;2~\x1b[21;5~\x1b[21;3~", {-88, -103, -113}},
                      DecodeCase{"\x1b[23;2~\x1b[24;5~\x1b[24;3~", {-135, -138, -140}},
                      // Shift leaves the grey keys as they are; Alt counts before Ctrl.
                      DecodeCase{"\x1b[1;2H\x1b[3;2~", {keys::kHome, keys::kDel}},
                      DecodeCase{"\x1b[1;3A\x1b[1;7D\x1b[5;5~", {-152, -155, -132}},
                      // ESC before a sequence is Alt.
                      DecodeCase{"\x1b\x1b[A\x1b\x1bOD", {-152, -155}},
                      // rxvt: $ Shift, ^ Ctrl, lower-case arrows.
                      DecodeCase{"\x1b[2$\x1b[11^\x1b[d\x1bOd",
                                 {keys::kIns, -94, keys::kLeft, keys::kCtrlLeft}},
                      // Modifiers the PC lacks.
                      DecodeCase{"\x1b[1;9D\x1b[1;3E\x1b[Z\x1b[1;5Z",
                                 {kUnknown, kUnknown, keys::kShiftTab, kUnknown}}));

// A sequence no PC key sends is no key: it answers no question.
INSTANTIATE_TEST_SUITE_P(
    UnknownSequences, CommonForms,
    ::testing::Values(DecodeCase{"\x1b[25;5~y", {'y'}}, DecodeCase{"\x1b[200~x", {'x'}},
                      DecodeCase{"\x1b[1 q\x1b[>0;1uy", {'y'}},
                      DecodeCase{"\x1bOz\x1b[1;5Xy", {'y'}}, DecodeCase{"\x1b[29~\x1b[[Zy", {'y'}},
                      // Alt and a character is a key the PC has, with no meaning here.
                      DecodeCase{"\x1bx", {kUnknown}}, DecodeCase{"\x1bxab", {kUnknown, 'a', 'b'}},
                      DecodeCase{"\x1b\x7f\x1b\r", {kUnknown, kUnknown}},
                      DecodeCase{"\x1b\xc3\xa9z", {kUnknown, 'z'}},
                      DecodeCase{"\x1b\xc3"
                                 "a",
                                 {kUnknown, 'a'}},
                      DecodeCase{"\x1b[", {kUnknown}}, DecodeCase{"\x1bO", {kUnknown}},
                      // A sequence broken by a control character: no key, then that key.
                      DecodeCase{"\x1b[1\r", {keys::kEnter}},
                      // A parameter list too long for any key: nothing.
                      DecodeCase{"\x1b[" + std::string(100, '1') + ";5~a", {'a'}},
                      DecodeCase{"\x1b[" + std::string(100, '1') + "\ra", {keys::kEnter, 'a'}}));

INSTANTIATE_TEST_SUITE_P(Escape, CommonForms,
                         ::testing::Values(DecodeCase{"\x1b", {keys::kEsc}},
                                           // Esc pressed twice, or three times.
                                           DecodeCase{"\x1b\x1b", {keys::kEsc, keys::kEsc}},
                                           DecodeCase{"\x1b\x1b\x1b",
                                                      {keys::kEsc, keys::kEsc, keys::kEsc}},
                                           DecodeCase{"\x1b\x1bn", {keys::kEsc, kUnknown}},
                                           DecodeCase{"a\x1b", {'a', keys::kEsc}}));

// The keypad in application mode types its characters.
INSTANTIATE_TEST_SUITE_P(Keypad, CommonForms,
                         ::testing::Values(DecodeCase{"\x1bOq\x1bOr\x1bOj\x1bOn\x1bOM",
                                                      {'1', '2', '*', '.', keys::kEnter}},
                                           DecodeCase{"\x1bO5q", {kUnknown}}));

INSTANTIATE_TEST_SUITE_P(
    Characters, CommonForms,
    ::testing::Values(DecodeCase{"ab1 ~", {'a', 'b', '1', ' ', '~'}},
                      // Ctrl-C, Ctrl-\ and Ctrl-Z are signals: their bytes are no keys.
                      DecodeCase{"\r\t\x03\x1c\x1a\b", {keys::kEnter, keys::kTab, 8}},
                      // DEL and ^H are Backspace whatever the erase character.
                      DecodeCase{"\x7f\b", {keys::kBackspace, keys::kBackspace}},
                      // The erase key is Backspace; Ctrl-Space is no key.
                      DecodeCase{"\x7f"s + '\0' + "x", {keys::kBackspace, 'x'}},
                      // UTF-8 as code page 437: é, ü, ░, ß.
                      DecodeCase{"\xc3\xa9\xc3\xbc\xe2\x96\x91\xc3\x9f", {0x82, 0x81, 0xB0, 0xE1}},
                      // What code page 437 lacks, or is no UTF-8, is dropped.
                      DecodeCase{"\xe2\x82\xacx", {'x'}}, DecodeCase{"\xf0\x9f\x98\x80x", {'x'}},
                      DecodeCase{"\xe9"
                                 "ab",
                                 {'a', 'b'}},
                      DecodeCase{"\xff\xfe\x80x", {'x'}},
                      DecodeCase{"\xc3"
                                 "a",
                                 {'a'}},
                      DecodeCase{"\xc3\x1b[A", {keys::kUp}},
                      DecodeCase{"\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80x", {'x'}},
                      DecodeCase{"\xe2\x96", {}},
                      // A character whose code page 437 byte is a control key: ♪ is no Enter.
                      DecodeCase{"\xe2\x99\xaax", {'x'}}));

// What the terminal sends on its own (replies to another program's query,
// mouse and focus reports left on) gives no key: the key after it is the
// next one.
INSTANTIATE_TEST_SUITE_P(
    TerminalReports, CommonForms,
    ::testing::Values(
        // An OSC 11 colour reply, ended by ST, then by BEL; its digits type nothing.
        DecodeCase{"\x1b]11;rgb:ffff/0000/0000\x1b\\1", {'1'}},
        DecodeCase{"\x1b]0;title\x07y", {'y'}}, DecodeCase{"\x1bP1$r0m\x1b\\n", {'n'}},  // DCS
        DecodeCase{"\x1b_Gi=1;OK\x1b\\\r", {keys::kEnter}},                              // APC
        DecodeCase{"\x1b^pm\x1b\\a\x1bXsos\x1b\\b", {'a', 'b'}},                         // PM, SOS
        // An ESC that is no ST ends the string and starts a key of its own.
        DecodeCase{"\x1b]junk\x1b[A", {keys::kUp}},
        // 8-bit controls, raw and as UTF-8: CSI, SS3, OSC with ST.
        DecodeCase{"\x9b"
                   "A\xc2\x9b"
                   "B",
                   {keys::kUp, keys::kDown}},
        DecodeCase{"\xc2\x8fP", {keys::kF1}},
        DecodeCase{"\xc2\x9d"
                   "0;t\xc2\x9cq",
                   {'q'}},
        // X10, SGR and urxvt mouse reports, focus in and out.
        DecodeCase{"\x1b[M *%x", {'x'}}, DecodeCase{"\x1b[<0;12;5M\x1b[<0;12;5my", {'y'}},
        DecodeCase{"\x1b[32;12;5Mz", {'z'}}, DecodeCase{"\x1b[I\x1b[O1", {'1'}},
        // A mouse report with UTF-8 coordinates (mode 1005), past column 95.
        DecodeCase{"\x1b[M \xc2\x85%x", {'x'}}, DecodeCase{"\x1b[M\xc3\xa0\xc2\x81!y", {'y'}},
        // Replies to queries another program on the terminal made: cursor
        // position (also in the shape of Ctrl-F3), device attributes, mode,
        // window and keyboard-protocol reports, 7-bit and 8-bit.
        DecodeCase{"\x1b[12;40Ry", {'y'}}, DecodeCase{"\x1b[1;5R\r", {keys::kEnter}},
        DecodeCase{"\x1b[?1;2c\x1b[>0;276;0cn", {'n'}},
        DecodeCase{"\x1b[?2004;1$y\x1b[4;2$y1", {'1'}}, DecodeCase{"\x1b[8;25;80t ", {' '}},
        DecodeCase{"\x1b[?0u\x1b[?1u\x1b", {keys::kEsc}},
        DecodeCase{"\x9b"
                   "12;40R\x9b?1;2cy",
                   {'y'}},
        DecodeCase{"\xc2\x9b"
                   "1;5R\xc2\x9b?62;22c\r",
                   {keys::kEnter}},
        DecodeCase{"\x1bP!|00000000\x1b\\y", {'y'}}));  // DA3

// Every reply above, split after each of its bytes by a pause longer than
// the wait: the part after the pause types nothing either, and the key that
// follows it is the next key.
TEST(KeyDecoderTest, AReplySplitByAPauseTypesNothing) {
  const std::string replies[] = {"\x1b[12;40R",
                                 "\x1b[?1;2c",
                                 "\x1b[>0;276;0c",
                                 "\x1b[?2004;1$y",
                                 "\x1b[8;25;80t",
                                 "\x1b[?0u",
                                 "\x1b]11;rgb:ffff/0000/0000\x1b\\",
                                 "\x1b]11;rgb:00/00/00\x07",
                                 "\x1bP1$r0m\x1b\\"};
  for (const std::string& reply : replies) {
    for (std::size_t cut = 3; cut < reply.size(); ++cut) {
      KeyDecoder decoder;
      decoder.feed(reply.substr(0, cut));
      decoder.expire();
      decoder.feed(reply.substr(cut));
      decoder.feed("y");
      for (int pause = 0; pause < 3 && decoder.waiting(); ++pause) {
        decoder.expire();
      }
      std::vector<KeyCode> out;
      while (const auto key = decoder.nextKey()) {
        out.push_back(*key);
      }
      EXPECT_EQ(out, std::vector<KeyCode>{'y'}) << "cut at " << cut << " of " << reply.substr(1);
    }
  }
}

// What is typed after a pause cut a sequence short is still typed, once
// it shows itself no rest of the sequence.
TEST(KeyDecoderTest, KeysTypedAfterACutSequenceAreKept) {
  KeyDecoder decoder;
  decoder.feed("\x1b]0;ti");
  decoder.expire();
  decoder.feed("ab\r");
  std::vector<KeyCode> out;
  while (const auto key = decoder.nextKey()) {
    out.push_back(*key);
  }
  EXPECT_EQ(out, (std::vector<KeyCode>{'a', 'b', keys::kEnter}));
  decoder.feed("\x1b[1;");
  decoder.expire();
  decoder.feed("2");
  EXPECT_TRUE(decoder.waiting());
  decoder.expire();
  EXPECT_EQ(decoder.nextKey(), '2');
  EXPECT_FALSE(decoder.waiting());
}

TEST(KeyDecoderTest, AStringIsSwallowedToItsEndHoweverLong) {
  KeyDecoder decoder;
  decoder.feed("\x1b]52;c;" + std::string(KeyDecoder::kMaxString + 10, 'A') + "\x07y");
  std::vector<KeyCode> out;
  while (const auto key = decoder.nextKey()) {
    out.push_back(*key);
  }
  EXPECT_EQ(out, std::vector<KeyCode>{'y'});
  // One that never ends is ended by the delay.
  decoder.feed("\x1b]11;rgb:ff");
  EXPECT_TRUE(decoder.midSequence());
  decoder.expire();
  decoder.expire();
  EXPECT_FALSE(decoder.waiting());
  decoder.feed("\r");
  EXPECT_EQ(decoder.nextKey(), keys::kEnter);
}

TEST(KeyDecoderTest, APasteIsTextMarkedAsPasted) {
  KeyDecoder decoder;
  decoder.feed("a\x1b[200~y\r\nab\tc\x03\x1bx\xc3\xa9\x7f\x1b[201~\r");
  std::vector<std::pair<KeyCode, bool>> got;
  while (const auto key = decoder.nextKey()) {
    got.emplace_back(*key, decoder.lastKeyPasted());
  }
  // No line end, tab, ESC or other control byte of the paste is a key.
  const std::vector<std::pair<KeyCode, bool>> expected = {
      {'a', false}, {'y', true}, {'a', true},  {'b', true},
      {'c', true},  {'x', true}, {0x82, true}, {keys::kEnter, false}};
  EXPECT_EQ(got, expected);
  // A paste whose end never comes ends with the delay.
  decoder.feed("\x1b[200~q");
  EXPECT_EQ(decoder.nextKey(), 'q');
  EXPECT_TRUE(decoder.lastKeyPasted());
  EXPECT_TRUE(decoder.waiting());
  decoder.expire();
  decoder.feed("\r");
  EXPECT_EQ(decoder.nextKey(), keys::kEnter);
  EXPECT_FALSE(decoder.lastKeyPasted());
}

// A slow link splits sequences: the byte after a lone ESC is waited for
// briefly, the rest of a begun sequence longer.
TEST(KeyDecoderTest, ABegunSequenceAsksForTheLongerWait) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_TRUE(decoder.waiting());
  EXPECT_FALSE(decoder.midSequence());
  decoder.feed("\x1b");
  EXPECT_FALSE(decoder.midSequence()) << "ESC ESC is Esc pressed twice";
  decoder.expire();
  EXPECT_EQ(decoder.nextKey(), keys::kEsc);
  EXPECT_EQ(decoder.nextKey(), keys::kEsc);
  for (const char* begun : {"\x1b[", "\x1bO", "\x1b[1;", "\x1b]0"}) {
    decoder.feed(begun);
    EXPECT_TRUE(decoder.midSequence()) << begun + 1;
    decoder.expire();
    while (decoder.nextKey()) {
    }
  }
  // ESC, a pause, then [ D: once the delay has passed the rest is typed,
  // but within it the sequence is whole.
  decoder.feed("\x1b");
  decoder.feed("[");
  decoder.feed("D");
  EXPECT_EQ(decoder.nextKey(), keys::kLeft);
}

TEST(KeyDecoderTest, ASequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b[1");
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.nextKey(), std::nullopt);
  decoder.feed(";5");
  decoder.feed("D");
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(decoder.nextKey(), keys::kCtrlLeft);
  EXPECT_EQ(decoder.nextKey(), std::nullopt);

  // A character split the same way.
  decoder.feed("\xc3");
  EXPECT_TRUE(decoder.waiting());
  decoder.feed("\xa9");
  EXPECT_EQ(decoder.nextKey(), 0x82);
}

TEST(KeyDecoderTest, OnlyTheEscapeDelayMakesALoneEscEsc) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.nextKey(), std::nullopt);
  decoder.expire();
  EXPECT_EQ(decoder.nextKey(), keys::kEsc);
  // After the delay the next byte starts afresh and is taken at once.
  decoder.feed("[");
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(decoder.nextKey(), '[');
}

TEST(KeyDecoderTest, ResetForgetsHeldBytesAndUntakenKeys) {
  KeyDecoder decoder;
  decoder.feed("ab\x1b[1");
  decoder.reset();
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(decoder.nextKey(), std::nullopt);
  decoder.feed("~x");
  EXPECT_EQ(decoder.nextKey(), '~');
  EXPECT_EQ(decoder.nextKey(), 'x');
}

TEST(KeyDecoderTest, TerminalKeyStringsCountFirst) {
  KeyDecoderSetup setup;
  setup.terminalKeys = {
      {"\x1b"
       "A",
       keys::kUp},             // ESC and a letter, as on a VT52
      {"\x1b[1~", keys::kF1},  // a form the common table reads otherwise
      {"\x1b?p", '0'},         // longer than the grammar's own sequence
      {"\x7f", keys::kLeft},   // not led by ESC: ignored
  };
  EXPECT_EQ(decode("\x1b"
                   "A\x1b[1~\x1b?p\x7f",
                   setup),
            (std::vector<KeyCode>{keys::kUp, keys::kF1, '0', keys::kBackspace}));
  // Bytes that leave a terminal string go by the common forms.
  EXPECT_EQ(decode("\x1b?x", setup), (std::vector<KeyCode>{kUnknown, 'x'}));
  EXPECT_EQ(decode("\x1b?", setup), (std::vector<KeyCode>{kUnknown}));
  EXPECT_EQ(decode("\x1b[4~", setup), (std::vector<KeyCode>{keys::kEnd}));
}

TEST(KeyDecoderTest, EightBitLocaleTakesEachByteAsItsCharacter) {
  KeyDecoderSetup setup;
  std::array<std::int16_t, 128> table{};
  table.fill(-1);
  table[0xE9 - 0x80] = 0x82;  // é
  table[0xFC - 0x80] = 0x81;  // ü
  setup.singleByte = table;
  EXPECT_EQ(decode("\xe9\xfc\xff"
                   "a",
                   setup),
            (std::vector<KeyCode>{0x82, 0x81, 'a'}));
  // No byte waits for a continuation; ESC and a high byte is one Alt key.
  EXPECT_EQ(decode("\x1b\xe9z\xc3", setup), (std::vector<KeyCode>{kUnknown, 'z'}));
}

TEST(KeyDecoderTest, EraseKeyOfTheTerminalIsBackspace) {
  KeyDecoderSetup setup;
  setup.eraseBytes = "\b";
  // DEL stays Backspace with ^H as the terminal's erase character.
  EXPECT_EQ(decode("\b\x7f", setup), (std::vector<KeyCode>{keys::kBackspace, keys::kBackspace}));
  setup.eraseBytes = "\b\x1d";
  EXPECT_EQ(decode("\x1d", setup), (std::vector<KeyCode>{keys::kBackspace}));
}

}  // namespace
}  // namespace trevanox
