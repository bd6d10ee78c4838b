#include "database/kvProc_Lab.h"
namespace kvProc_Lab {
void FillLetterSettings(THvsIBDef &) {}
void FillLetters(THvsIBDef &) {}
void FillInterchange(THvsIBDef &) {}
void FillStatistics(THvsIBDef &) {}
}
