/*
 * Lets an embedded frame close the nearest THvsForm above it with a result, or reject input by
 * exception.
 */
#include "foundation/ui/fr_Leer.h"

#include "foundation/kvException.h"
#include "foundation/ui/HvsForm.h"

TfrLeer::TfrLeer(QWidget *owner) : ThvsFrame(owner)
{
    resize(320, 240);
}

void TfrLeer::CloseParent(int modalResult)
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *form = qobject_cast<THvsForm *>(w)) {
            // Set first, so the result stands when the posted close arrives.
            form->setResult(modalResult);
            kvui::PostMessage(form, kvui::WM_CLOSE);
            return;
        }
}

void TfrLeer::RaiseInputError(const QString &msg)
{
    throw EkvExceptionEingabe::CreateForFrame(this, msg);
}
