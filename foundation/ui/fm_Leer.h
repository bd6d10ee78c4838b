#pragma once
// The empty dialog that nearly every dialog derives from, and the frame-dialog sequence.
#include "foundation/ui/HvsForm.h"
#include "foundation/ui/fr_Leer.h"
#include "foundation/ui/kvFrame.h"

#include <memory>
#include <vector>

class TfmLeer : public THvsForm {
    Q_OBJECT
public:
    explicit TfmLeer(QWidget *owner = nullptr);
    ~TfmLeer() override;

    TfrLeer *Frame = nullptr;

    void HvsFormClose(QObject *sender);
    void HvsFormDestroy(QObject *sender);
    void HvsFormTestReturn(QObject *sender, bool &replaceReturn);

    [[noreturn]] void RaiseInputError(const QString &msg);
    // Yes/No with No as default; No ends the running action silently.
    void ConfirmOrAbort(const QString &msg);
};

struct TFrameRec {
    TFrameClass FrameClass;
    QString Caption;
};

namespace fm_Leer {
void ShowFrameDialogs(const std::vector<TFrameRec> &frames);
void ShowFrameDialog(const TFrameClass &frameClass, const QString &caption);

// The open window of the class (or a new one) shown modally and freed; its modal result.
template <class T>
int ShowAutoForm()
{
    std::unique_ptr<T> form(THvsForm::AutoCreate<T>());
    return form->ShowModal();
}
} // namespace fm_Leer
