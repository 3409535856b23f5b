// The short forms of the killed-program and power-cut campaigns, and the
// long form that scripts/kill-campaign runs. KALVOR_CAMPAIGN_SEED repeats a
// run; the seed is printed at its start and with every failure.
#include "tests/campaign/kill_campaign.h"

namespace campaign {
namespace {

class KillCampaignTest : public KillCampaign {};

// Kills inside the save thread (the counter, the rows and blobs, the
// integrity check, the backup copy), during an export and during the
// restore of a damaged database.
TEST_F(KillCampaignTest, KilledProgramLosesNoAcknowledgedSave) {
  Begin(36, false);
  Run({Step::kSave, Step::kExport, Step::kRestore, Step::kSave});
}

// The same questions when the files lose what was not synced, over the
// save, the backup and the restore.
TEST_F(KillCampaignTest, PowerCutLosesNoAcknowledgedSave) {
  Begin(3601, true);
  Run({Step::kSave, Step::kRestore});
}

// A file so damaged that "PRAGMA integrity_check" fails instead of
// answering is set aside and replaced by the copy in BackupDB\Last like any
// other damaged file.
TEST_F(KillCampaignTest, DatabaseWhoseCheckCannotRunIsRestored) {
  Begin(36, false);
  Run({Step::kRuined});
}

// The disk fills up at seeded moments of saves: every save reported done is
// stored whole, every refused one is reported and stores nothing and takes
// no number, and SAVE with room again stores it under the number it would
// have had.
TEST_F(KillCampaignTest, FullDiskLosesNoAcknowledgedSaveAndReportsEveryRefusal) {
  Begin(4801, false, true);
  Run({Step::kFullDisk, Step::kSave, Step::kFullDisk, Step::kFullDisk});
}

// A full-disk save whose rows fit but whose copy to BackupDB\Last did not
// was acknowledged, and the next damaged start put back the older copy,
// losing it (this seed fills the disk during the copy at the second save).
TEST_F(KillCampaignTest, DamagedStartNeverPutsBackACopyThatLacksAnAcknowledgedSave) {
  Begin(4849, false, true);
  Run({Step::kFullDisk, Step::kRestore, Step::kFullDisk, Step::kRestore});
}

// A save on a full disk was acknowledged as stored: the save sound, the
// function page, no warning, nothing stored, and a measurement number gone.
TEST_F(KillCampaignTest, RefusedSaveOnAFullDiskIsReportedAndSavedAgainWithItsNumber) {
  Begin(48, false, true);
  ASSERT_TRUE(Launch());
  Measure();
  ASSERT_NO_FATAL_FAILURE(SaveAndKill(-1));
  Measure();
  EXPECT_TRUE(SaveOnFullDisk(0)) << "a save on a full disk was not refused";
  EXPECT_EQ(counts_.fullReported, 1);
  EXPECT_EQ(counts_.savedAgain, 1);
  // Both saves stored hold after a kill and a start, with no number skipped.
  const std::size_t corrupted = Corrupted();
  KillNow();
  ASSERT_TRUE(Launch());
  CheckAfterStart(false, corrupted);
}

// A program killed right after a function switch starts on the function it
// stored last or the one before, never on a damaged settings row; saves go
// on beside the switches.
TEST_F(KillCampaignTest, KilledSwitchStartsOnAStoredFunction) {
  Begin(5, false);
  Run({Step::kSwitch, Step::kSave, Step::kSwitch, Step::kSwitch});
}

// scripts/kill-campaign: KALVOR_CAMPAIGN_KILLS kills (200 by default) by a
// seeded plan; KALVOR_CAMPAIGN_POWER_CUT=1 for power cuts.
TEST_F(KillCampaignTest, DISABLED_LongForm) {
  Begin(static_cast<unsigned>(std::random_device{}()), EnvInt("KALVOR_CAMPAIGN_POWER_CUT", 0) != 0, true);
  // KALVOR_CAMPAIGN_PLAN ("save,restore,export,...") replaces the seeded plan.
  std::vector<Step> steps;
  if (const char* plan = std::getenv("KALVOR_CAMPAIGN_PLAN"); plan && *plan) {
    std::stringstream in(plan);
    for (std::string step; std::getline(in, step, ',');) {
      steps.push_back(step == "restore"    ? Step::kRestore
                      : step == "export"   ? Step::kExport
                      : step == "fulldisk" ? Step::kFullDisk
                      : step == "switch"   ? Step::kSwitch
                                           : Step::kSave);
    }
  } else {
    steps = Plan(EnvInt("KALVOR_CAMPAIGN_KILLS", 200));
  }
  Run(steps);
}

}  // namespace
}  // namespace campaign
