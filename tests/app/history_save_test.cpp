/*
 * Checks how a history file gets its ".hst" name, both when a name is proposed from a chart's
 * caption and when the user has chosen one. In both, ".hst" found anywhere in lower case counts as
 * present; otherwise it is appended. Only the proposal also replaces characters.
 */
#include "app/history_save.h"

#include <gtest/gtest.h>

namespace ostrevia {
namespace {

TEST(HistorySave, TheProposedNameIsTheCaptionRepairedWithItsExtension) {
  struct Case {
    const char* caption;
    bool isPath;
    const char* proposed;
  };
  const Case cases[] = {
      {"/dados/forno.hst", true, "/dados/forno.hst"},   // the file it was opened from
      {"/dados/forno", true, "/dados/forno.hst"},
      {"/dados/a|b<c>?*.hst", true, "/dados/a_b_c___.hst"},  // only the file's own name is repaired
      {"/dados/forno.HST", true, "/dados/forno.HST.hst"},
      {"/dados/x.hst.d/forno", true, "/dados/x.hst.d/forno"},  // ".hst" anywhere counts
      {"Linha 1/2", false, "Linha 1_2.hst"},                 // a title: repaired whole
      {"Coleta  2", false, "Coleta  2.hst"},
      {"C:\\dados\\forno", false, "C:\\dados\\forno.hst"},    // ":" and "\" stay
      {"", false, ".hst"},
  };
  // isPath decides what happens to "/": kept as a separator in "/dados/forno", turned into "_" in
  // the title "Linha 1/2".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(ProposedHistoryFileName(c.caption, c.isPath), c.proposed);
  }
}

TEST(HistorySave, AChosenNameGetsTheExtensionUnlessItHoldsItAnywhere) {
  const std::pair<const char*, const char*> cases[] = {
      {"dados", "dados.hst"},
      {"dados.hst", "dados.hst"},
      {"dados.hst.bak", "dados.hst.bak"},
      {"dados.HST", "dados.HST.hst"},
      {"/x/dados.mon", "/x/dados.mon.hst"},
  };
  for (const auto& [chosen, written] : cases) EXPECT_EQ(ChosenHistoryFileName(chosen), written) << chosen;
}

}  // namespace
}  // namespace ostrevia
