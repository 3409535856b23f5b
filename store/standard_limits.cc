/*
 * Rewrites four preset rows by fixed ID with literal SQL; the rows must already exist, because an
 * UPDATE that matches nothing adds none.
 */
#include "store/standard_limits.h"

#include "store/database.h"

void ApplyServiceLimits() {
  store::Transaction transaction;
  ExecNarrowSql("UPDATE StandardLimits SET LimitValue = 250.0 WHERE ID = 141 ");
  ExecNarrowSql("UPDATE StandardLimits SET LimitValue = 2500.0 WHERE ID = 142 ");
  ExecNarrowSql("UPDATE StandardLimits SET LimitValue = 800.0 WHERE ID = 143 ");
  ExecNarrowSql("UPDATE StandardLimits SET LimitValue = 5100.0 WHERE ID = 144 ");
  transaction.Commit();
}
