/*
 * Adds no entries: the routine is empty and changes nothing.
 */
#include "lab/batches/ui/lab_batches_ui.h"

#include "foundation/kvWindowMessages.h"

void lab_batches_ui::RegisterEntries()
{
}
