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

// scripts/kill-campaign: KALVOR_CAMPAIGN_KILLS kills (200 by default) by a
// seeded plan; KALVOR_CAMPAIGN_POWER_CUT=1 for power cuts.
TEST_F(KillCampaignTest, DISABLED_LongForm) {
  Begin(static_cast<unsigned>(std::random_device{}()), EnvInt("KALVOR_CAMPAIGN_POWER_CUT", 0) != 0);
  // KALVOR_CAMPAIGN_PLAN ("save,restore,export,...") replaces the seeded plan.
  std::vector<Step> steps;
  if (const char* plan = std::getenv("KALVOR_CAMPAIGN_PLAN"); plan && *plan) {
    std::stringstream in(plan);
    for (std::string step; std::getline(in, step, ',');) {
      steps.push_back(step == "restore" ? Step::kRestore : step == "export" ? Step::kExport : Step::kSave);
    }
  } else {
    steps = Plan(EnvInt("KALVOR_CAMPAIGN_KILLS", 200));
  }
  Run(steps);
}

}  // namespace
}  // namespace campaign
