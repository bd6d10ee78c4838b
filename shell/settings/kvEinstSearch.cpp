/*
 * Passes registration straight on to kvStdSearch and adds nothing itself.
 */
#include "shell/settings/kvEinstSearch.h"

namespace kvEinstSearch {

void Register() { kvStdSearch::Register(); }

} // namespace kvEinstSearch
