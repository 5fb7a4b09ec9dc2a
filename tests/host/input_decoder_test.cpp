// Terminal input bytes to BIOS (ASCII, scan) pairs, for the legacy xterm forms and the
// kitty keyboard protocol; modifier events, mouse reports, paste and the lone Esc.
#include "platform/host/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/bios_keys.h"

namespace host {
namespace {

std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "ESC";
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<InputEvent> Decode(std::string_view bytes) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed(bytes, events);
  decoder.Expire(events);
  return events;
}

std::vector<uint16_t> BiosWords(std::string_view bytes) {
  std::vector<uint16_t> words;
  for (const InputEvent& e : Decode(bytes))
    if (auto w = BiosKey(e)) words.push_back(*w);
  return words;
}

struct KeyCase {
  const char* bytes;
  uint16_t bios;  // scan << 8 | ascii; 0 = no key at all
};

void CheckKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    std::vector<uint16_t> words = BiosWords(c.bytes);
    std::vector<uint16_t> expected;
    if (c.bios) expected.push_back(c.bios);
    EXPECT_EQ(words, expected) << "input " << Printable(c.bytes);
  }
}

TEST(InputDecoder, LegacyKeysGiveThePcKeyboardPairs) {
  CheckKeys({
      // Function keys with every modifier: SS3, CSI 1;m P..S, CSI n;m ~.
      {"\x1bOP", 0x3B00},
      {"\x1b[1;2P", 0x5400},
      {"\x1bO2P", 0x5400},
      {"\x1b[1;5R", 0x6000},
      {"\x1b[13;5~", 0x6000},
      {"\x1b[1;3P", 0x6800},
      {"\x1bOR", 0x3D00},
      {"\x1b[1;2R", 0x5600},
      {"\x1b[1;3R", 0x6A00},
      {"\x1b[1;3S", 0x6B00},
      {"\x1b[15~", 0x3F00},
      {"\x1b[15;2~", 0x5800},
      {"\x1b[15;5~", 0x6200},
      {"\x1b[18;3~", 0x6E00},
      {"\x1b[19;3~", 0x6F00},
      {"\x1b[20;2~", 0x5C00},
      {"\x1b[20;3~", 0x7000},
      {"\x1b[20;5~", 0x6600},
      {"\x1b[21~", 0x4400},
      {"\x1b[21;2~", 0x5D00},
      {"\x1b[23~", 0x8500},
      {"\x1b[24;3~", 0x8C00},
      {"\x1b[[A", 0x3B00},
      {"\x1b[[E", 0x3F00},
      // Cursor block, plain, Ctrl and Alt; DECCKM's SS3 forms.
      {"\x1b[A", 0x4800},
      {"\x1bOA", 0x4800},
      {"\x1b[1;2A", 0x4800},
      {"\x1b[1;5D", 0x7300},
      {"\x1b[1;5C", 0x7400},
      {"\x1b[1;5H", 0x7700},
      {"\x1b[1;5F", 0x7500},
      {"\x1b[5;5~", 0x8400},
      {"\x1b[6;5~", 0x7600},
      {"\x1b[1;3B", 0xA000},
      {"\x1b\x1b[A", 0x9800},
      {"\x1b[2~", 0x5200},
      {"\x1b[3~", 0x5300},
      {"\x1b[H", 0x4700},
      {"\x1b[4~", 0x4F00},
      {"\x1b[5~", 0x4900},
      {"\x1b[Z", 0x0F00},
      // Application keypad (DECKPAM): told from the main block by the scan code.
      {"\x1bOk", 0x4E2B},
      {"\x1bOj", 0x372A},
      {"\x1bOm", 0x4A2D},
      {"\x1bOo", 0x352F},
      {"\x1bOM", 0x1C0D},
      {"\x1bOp", 0x5230},
      {"\x1bOw", 0x4737},
      {"+", 0x0D2B},
      {"*", 0x092A},
      {"-", 0x0C2D},
      // Alt as an ESC prefix.
      {"\x1b"
       "c",
       0x2E00},
      {"\x1b"
       "C",
       0x2E00},
      {"\x1by", 0x1500},
      {"\x1bo", 0x1800},
      {"\x1b"
       "1",
       0x7800},
      {"\x1b"
       "0",
       0x8100},
      {"\x1b\r", 0x1C00},
      {"\x1b\x7f", 0x0E00},
      // Control characters, Enter and Ctrl-Enter.
      {"\r", 0x1C0D},
      {"\n", 0x1C0A},
      {"\t", 0x0F09},
      {"\x7f", 0x0E08},
      {"\x08", 0x0E08},
      {"\x05", 0x1205},
      {"\x18", 0x2D18},
      {"\x12", 0x1312},
      {"\x1c", 0x2B1C},
      {"\x0f", 0x180F},
      // modifyOtherKeys and tmux's extended keys.
      {"\x1b[27;5;13~", 0x1C0A},
      {"\x1b[13;5u", 0x1C0A},
      {"\x1b[99;3u", 0x2E00},
      {"\x1b[9;2u", 0x0F00},
      // Text, with CP437 for what it has and nothing for what it lacks.
      {"a", 0x1E61},
      {"A", 0x1E41},
      {"@", 0x0340},
      {" ", 0x3920},
      {"\xc3\xa9", 0x0082},
      {"\xe2\x94\x80", 0x00C4},
      {"\xe4\xb8\xad", 0},
  });
}

TEST(InputDecoder, KittyKeysGiveThePcKeyboardPairs) {
  CheckKeys({
      {"\x1b[97u", 0x1E61},        {"\x1b[97;;97u", 0x1E61}, {"\x1b[97;1;97u", 0x1E61},
      {"\x1b[97;2;65u", 0x1E41},   {"\x1b[97;2u", 0x1E41},   {"\x1b[50;2;64u", 0x0340},
      {"\x1b[97;1:2;97u", 0x1E61}, {"\x1b[97;1:3u", 0},      {"\x1b[99;3u", 0x2E00},
      {"\x1b[99;5u", 0x2E03},      {"\x1b[13u", 0x1C0D},     {"\x1b[13;5u", 0x1C0A},
      {"\x1b[13;3u", 0x1C00},      {"\x1b[27u", 0x011B},     {"\x1b[9u", 0x0F09},
      {"\x1b[9;2u", 0x0F00},       {"\x1b[127u", 0x0E08},    {"\x1b[57413u", 0x4E2B},
      {"\x1b[57411u", 0x372A},     {"\x1b[57412u", 0x4A2D},  {"\x1b[57414u", 0x1C0D},
      {"\x1b[57400;129u", 0x4F31}, {"\x1b[57423u", 0x4700},  {"\x1b[P", 0x3B00},
      {"\x1b[1;2P", 0x5400},       {"\x1b[13;5~", 0x6000},   {"\x1b[1;3P", 0x6800},
      {"\x1b[1;2:1P", 0x5400},     {"\x1b[5;5~", 0x8400},    {"\x1b[6;5:2~", 0x7600},
      {"\x1b[1;5:3D", 0},          {"\x1b[57441;2u", 0},     {"\x1b[57443;3:3u", 0},
      {"\x1b[57444;9u", 0},
  });
}

TEST(InputDecoder, KittyModifierKeysArriveAsPressesAndReleases) {
  struct Case {
    const char* bytes;
    uint32_t key;
    InputEvent::Action action;
  } cases[] = {
      {"\x1b[57441;2u", kLeftShift, InputEvent::kPress},
      {"\x1b[57441;1:3u", kLeftShift, InputEvent::kRelease},
      {"\x1b[57447;2u", kRightShift, InputEvent::kPress},
      {"\x1b[57442;5u", kLeftCtrl, InputEvent::kPress},
      {"\x1b[57448;1:3u", kRightCtrl, InputEvent::kRelease},
      {"\x1b[57443;3u", kLeftAlt, InputEvent::kPress},
      {"\x1b[57449;3:2u", kRightAlt, InputEvent::kRepeat},
  };
  for (const Case& c : cases) {
    std::vector<InputEvent> events = Decode(c.bytes);
    ASSERT_EQ(events.size(), 1u) << Printable(c.bytes);
    EXPECT_EQ(events[0].key, c.key) << Printable(c.bytes);
    EXPECT_EQ(events[0].action, c.action) << Printable(c.bytes);
    EXPECT_EQ(ShiftFlagOf(events[0].key) != 0, true) << Printable(c.bytes);
  }
}

TEST(InputDecoder, SgrMouseReports) {
  struct Case {
    const char* bytes;
    const char* expected;
  } cases[] = {
      {"\x1b[<0;10;5M", "mouse button 0 (9,4)"},
      {"\x1b[<0;10;5m", "mouse button 0 (9,4) release"},
      {"\x1b[<2;3;4M", "mouse button 2 (2,3)"},
      {"\x1b[<1;1;1M", "mouse button 1 (0,0)"},
      {"\x1b[<35;11;6M", "mouse button 3 (10,5) motion"},
      {"\x1b[<32;80;25M", "mouse button 0 (79,24) motion"},
      {"\x1b[<64;1;1M", "mouse button 64 (0,0)"},
      {"\x1b[<65;5;5M", "mouse button 65 (4,4)"},
      {"\x1b[<16;2;2M", "Ctrl+mouse button 0 (1,1)"},
      {"\x1b[<0;0;0M", "mouse button 0 (0,0)"},
  };
  for (const Case& c : cases) {
    std::vector<InputEvent> events = Decode(c.bytes);
    ASSERT_EQ(events.size(), 1u) << Printable(c.bytes);
    EXPECT_EQ(Describe(events[0]), c.expected) << Printable(c.bytes);
  }
}

TEST(InputDecoder, BracketedPasteArrivesAsTypedKeys) {
  std::vector<InputEvent> events = Decode("\x1b[200~a\xc3\xa9\r\nb\tc\x1b[Ad\x1b[201~x");
  std::vector<std::string> seen;
  for (const InputEvent& e : events) seen.push_back(Describe(e));
  std::vector<std::string> expected = {
      "paste begin",    "key 61 text 61",    "key E9 text E9", "key 110000 text 0",
      "key 62 text 62", "key 110001 text 0", "key 63 text 63", "key 5B text 5B",
      "key 41 text 41", "key 64 text 64",    "paste end",      "key 78 text 78",
  };
  EXPECT_EQ(seen, expected);
  // A pasted escape sequence never becomes a key: "[A" stays text, the ESC is dropped.
}

TEST(InputDecoder, APasteWithoutItsEndMarkerDoesNotLockTheKeyboard) {
  struct Case {
    const char* what;
    std::string paste;              // fed first
    bool silence;                   // then the terminal stays quiet (the caller's time-out)
    std::string typed;              // fed next
    std::vector<std::string> tail;  // the events from the paste's last key on
  } cases[] = {
      {"silence ends it",
       "\x1b[200~ab",
       true,
       "\x1b[A",
       {"key 62 text 62", "paste end", "key 110004 text 0"}},
      // An Esc typed inside the paste waits as a possible end marker: after the silence it
      // is the Esc key, and the keys after it are keys again.
      {"Esc during the paste",
       "\x1b[200~ab\x1b",
       true,
       "\x1b[1;5P",
       {"key 62 text 62", "paste end", "key 110003 text 0", "Ctrl+key 11000E text 0"}},
      {"an end marker split across reads",
       "\x1b[200~ab\x1b[20",
       false,
       "1~c",
       {"key 62 text 62", "paste end", "key 63 text 63"}},
  };
  for (const Case& c : cases) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed(c.paste, events);
    if (c.silence) decoder.Expire(events);
    decoder.Feed(c.typed, events);
    EXPECT_FALSE(decoder.InPaste()) << c.what;
    decoder.Expire(events);
    std::vector<std::string> seen;
    for (const InputEvent& e : events) seen.push_back(Describe(e));
    ASSERT_GE(seen.size(), c.tail.size()) << c.what;
    EXPECT_EQ(std::vector<std::string>(seen.end() - c.tail.size(), seen.end()), c.tail) << c.what;
  }
  // A paste that never falls silent ends at the size limit; then keys are keys again.
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\x1b[200~", events);
  std::string chunk(64 * 1024, 'x');
  for (size_t fed = 0; fed <= InputDecoder::kMaxPasteBytes; fed += chunk.size()) {
    events.clear();
    decoder.Feed(chunk, events);
  }
  EXPECT_FALSE(decoder.InPaste());
  events.clear();
  decoder.Feed("\x1b[B", events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(BiosKey(events[0]), 0x5000);
}

TEST(InputDecoder, SequencesSplitAcrossReadsAndTheLoneEsc) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\x1b[1;", events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("5P\x1b", events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(BiosKey(events[0]), 0x5E00);  // Ctrl-F1
  EXPECT_TRUE(decoder.Pending());
  decoder.Expire(events);  // nothing followed the ESC: it was the Esc key
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(BiosKey(events[1]), 0x011B);
  EXPECT_FALSE(decoder.Pending());

  events.clear();
  decoder.Feed("\x1b", events);
  decoder.Feed("x", events);  // arrived before the time-out: Alt-X
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(BiosKey(events[0]), 0x2D00);

  events.clear();
  decoder.Feed("\xe2\x94", events);  // half a UTF-8 character waits for the rest
  EXPECT_TRUE(events.empty());
  decoder.Feed("\x80", events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(BiosKey(events[0]), 0x00C4);
}

TEST(InputDecoder, TerminalAnswersAreNotKeys) {
  std::vector<InputEvent> events = Decode("\x1b[?31u\x1b[?62;22c\x1b[?1;2c");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, InputEvent::kKittyFlags);
  EXPECT_EQ(events[0].value, 31);
  EXPECT_EQ(events[1].type, InputEvent::kDeviceAttributes);
  EXPECT_EQ(events[2].type, InputEvent::kDeviceAttributes);
}

}  // namespace
}  // namespace host
