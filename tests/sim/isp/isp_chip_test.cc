/*
 * Plays the host against the chip model with plain calls: Receive takes the bytes sent and returns
 * the chip's reply at once. A chip takes commands only after the synchronisation dialogue, so most
 * tests get theirs from SyncedChip and then trade one command line at a time through Answer. RAM,
 * flash and the prepared sectors carry over from one command to the next, so the order of the
 * exchanges matters.
 */
#include <gtest/gtest.h>

#include "sim/isp/isp_chip.h"

namespace sim {
namespace {

// Uses EXPECT because ASSERT needs a function that returns void. The part must be one that
// FindIspChipModel knows, since its result is dereferenced here.
IspChip SyncedChip(const char* part, IspFaults faults = {}) {
  IspChip chip(*FindIspChipModel(part), faults);
  EXPECT_EQ(chip.Receive("?"), "Synchronized\r\n");
  EXPECT_EQ(chip.Receive("Synchronized\r\n"), "Synchronized\r\nOK\r\n");
  EXPECT_EQ(chip.Receive("12000\r\n"), "12000\r\nOK\r\n");
  return chip;
}

// The answer after the echo of a command line.
std::string Answer(IspChip& chip, const std::string& command) {
  std::string out = chip.Receive(command + "\r\n");
  EXPECT_EQ(out.substr(0, command.size() + 2), command + "\r\n");
  // A reply shorter than the echo makes substr throw, which fails the test.
  return out.substr(command.size() + 2);
}

TEST(IspChip, CommandsAnswerAsTheBootLoaderDoes) {
  IspChip chip = SyncedChip("LPC1833");
  const std::pair<std::string, std::string> exchanges[] = {
      {"E 0 0 0", "15\r\n"},  // locked
      {"U 1", "16\r\n"},
      {"U 23130", "0\r\n"},
      {"J", "0\r\n4026653232\r\n68\r\n"},
      {"P 0 0", "12\r\n"},    // the bank number is missing
      {"P 0 11 0", "7\r\n"},  // 11 sectors: 0 to 10
      {"E 1 1 0", "9\r\n"},   // not prepared
      {"P 1 1 0", "0\r\n"},
      {"E 1 1 0", "0\r\n"},
      {"W 268435968 6", "6\r\n"},
      {"W 436207616 180", "13\r\n"},  // flash is no write buffer
      {"C 436207616 268435968 4096", "9\r\n"},
      {"S 0", "0\r\n"},
      {"X", "1\r\n"},
      {"G 436207872 T", "0\r\n"},
  };
  for (const auto& [command, answer] : exchanges) EXPECT_EQ(Answer(chip, command), answer) << command;
  EXPECT_TRUE(chip.Started());
  EXPECT_EQ(chip.Receive("J\r\n"), "") << "a started chip runs its program";
}

TEST(IspChip, UuencodedWriteChecksumsAndCopyOntoFlash) {
  IspChip chip = SyncedChip("LPC1768", {.refuseChecksums = 1});
  ASSERT_EQ(Answer(chip, "U 23130"), "0\r\n");
  ASSERT_EQ(Answer(chip, "W 268435968 48"), "0\r\n");
  // 48 bytes: 0x00, then 0x01s ("``$!" is 00 01 01, "`0$!" is 01 01 01; "M"
  // announces 45 bytes, "#" 3).
  std::string ones = "M``$!";
  for (int i = 0; i < 14; ++i) ones += "`0$!";
  ones += "\r\n#`0$!\r\n";
  EXPECT_EQ(chip.Receive(ones), ones);
  EXPECT_EQ(chip.Receive("47\r\n"), "47\r\nRESEND\r\n") << "the first checksum is refused on purpose";
  EXPECT_EQ(chip.Receive(ones), ones);
  // 48 would be right if every byte were 0x01; the leading 0x00 makes it 47. After each RESEND the
  // whole block has to be sent again.
  EXPECT_EQ(chip.Receive("48\r\n"), "48\r\nRESEND\r\n") << "a wrong sum";
  EXPECT_EQ(chip.Receive(ones), ones);
  EXPECT_EQ(chip.Receive("47\r\n"), "47\r\nOK\r\n");
  // 268435968 is 0x10000200, 0x200 bytes into the RAM at 0x10000000.
  EXPECT_EQ(chip.Ram()[0x200], 0);
  EXPECT_EQ(chip.Ram()[0x201], 1);
  ASSERT_EQ(Answer(chip, "P 0 0"), "0\r\n");
  ASSERT_EQ(Answer(chip, "C 0 268435968 256"), "0\r\n");
  EXPECT_EQ(chip.Flash()[1], 1);
  EXPECT_EQ(Answer(chip, "M 0 268435968 44"), "0\r\n");

  // Flash takes the AND of old and new: without an erase a copy of 0x02s
  // onto 0x01s leaves 0x00.
  ASSERT_EQ(Answer(chip, "W 268435968 48"), "0\r\n");
  std::string twos = "M";
  for (int i = 0; i < 15; ++i) twos += "`@(\"";
  twos += "\r\n#`@(\"\r\n";
  EXPECT_EQ(chip.Receive(twos), twos);
  EXPECT_EQ(chip.Receive("96\r\n"), "96\r\nOK\r\n");
  // A copy uses up the preparation, so the sector is prepared again.
  ASSERT_EQ(Answer(chip, "P 0 0"), "0\r\n");
  ASSERT_EQ(Answer(chip, "C 0 268435968 256"), "0\r\n");
  EXPECT_EQ(chip.Flash()[1], 0);
  // Flash byte 0 is 0x00 AND 0x02 = 0x00 against 0x02 in RAM, hence offset 0.
  EXPECT_EQ(Answer(chip, "M 0 268435968 4"), "10\r\n0\r\n") << "the compare names the first offset that differs";
}

TEST(IspChip, HeldInResetItHearsNothing) {
  IspChip chip(*FindIspChipModel("LPC810"), {});
  chip.HoldReset();
  EXPECT_EQ(chip.Receive("?"), "");
  chip.ReleaseReset(false);
  EXPECT_EQ(chip.Receive("?"), "") << "released into its program";
  chip.ReleaseReset(true);
  EXPECT_EQ(chip.Receive("?"), "Synchronized\r\n");
  // Neither the construction nor the release into the program counts as an entry.
  EXPECT_EQ(chip.BootLoaderEntries(), 1);
}

TEST(IspChip, RawWritesEchoEveryByte) {
  IspChip chip = SyncedChip("LPC810");
  ASSERT_EQ(Answer(chip, "U 23130"), "0\r\n");
  ASSERT_EQ(Answer(chip, "W 268436080 4"), "0\r\n");
  // 0x13 and 0x11 are XOFF and XON, which must pass as data here.
  const std::string data("\x13\x11\r\n", 4);
  EXPECT_EQ(chip.Receive(data), data);
  EXPECT_EQ(chip.Ram()[0x270], 0x13);
  EXPECT_EQ(chip.Ram()[0x273], '\n');
  EXPECT_EQ(Answer(chip, "K"), "0\r\n2\r\n13\r\n");
}

}  // namespace
}  // namespace sim
