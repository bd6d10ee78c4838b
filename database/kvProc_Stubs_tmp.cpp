#include "database/kvProc_Lab.h"
namespace kvProc_Lab {
void FillInterchange(THvsIBDef &) {}
void FillStatistics(THvsIBDef &) {}
}
