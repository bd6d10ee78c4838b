#pragma once
// The searches the letter pages need beside the product's (articles, letter layouts) now live with
// the product's searches; this registers them all.
#include "database/product/kvStdSearch.h"

namespace kvEinstSearch {
// Registers the product's searches (again is harmless).
void Register();
} // namespace kvEinstSearch
