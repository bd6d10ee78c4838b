/*
 * Defines FillStatistics with an empty body, so calling it changes nothing.
 */
#include "database/kvProc_Lab.h"
namespace kvProc_Lab {
void FillStatistics(THvsIBDef &) {}
}
