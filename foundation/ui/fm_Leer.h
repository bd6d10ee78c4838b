#pragma once
// The empty dialog that nearly every dialog derives from, and the frame-dialog sequence.
#include "foundation/ui/HvsForm.h"
#include "foundation/ui/fr_Leer.h"
#include "foundation/ui/kvFrame.h"

#include <memory>
#include <vector>

class QHBoxLayout;
class QPushButton;

class TfmLeer : public THvsForm {
    Q_OBJECT
public:
    explicit TfmLeer(QWidget *owner = nullptr);
    ~TfmLeer() override;

    // The hosted frame (freed with the dialog): DoOk when the dialog closes with OK, else DoCancel.
    TfrLeer *Frame() const { return frame_; }
    void SetFrame(TfrLeer *frame) { frame_ = frame; }

    [[noreturn]] void RaiseInputError(const QString &msg);
    // Yes/No with No as default; No ends the running action silently.
    void ConfirmOrAbort(const QString &msg);

protected:
    // Placed over the middle of the main window when first shown.
    void Loaded() override;
    // The frame's OK or cancel; an exception keeps the dialog open.
    void DoClose() override;
    // Enter on a focused button presses it.
    void DoTestReturn(bool &replaceReturn) override;
    // The dialog's row of buttons at the bottom right: the default button with the caption, then
    // "Abbrechen"; each does what the dialog connects.
    QHBoxLayout *OkCancelRow(QPushButton *&ok, QPushButton *&cancel, const QString &okCaption = QStringLiteral("OK"));

private:
    TfrLeer *frame_ = nullptr;
};

struct TFrameRec {
    TFrameClass FrameClass;
    QString Caption;
};

namespace fm_Leer {
// The frames' dialogs in turn until one closes without OK; mrOk when all did, else that one's
// modal result.
int ShowFrameDialogs(const std::vector<TFrameRec> &frames);
int ShowFrameDialog(const TFrameClass &frameClass, const QString &caption);

// The open window of the class (or a new one) shown modally and freed; its modal result.
template <class T>
int ShowAutoForm()
{
    const TFormPtr<T> form(THvsForm::AutoCreate<T>());
    return form->ShowModal();
}
} // namespace fm_Leer
