/*
 * Registers nothing: the body is empty, so calling it changes nothing.
 */
#include "lab/suppliers/ui/lab_suppliers_ui.h"

#include "foundation/kvWindowMessages.h"

void lab_suppliers_ui::RegisterEntries()
{
}
