#pragma once
// The frame that a TfmLeer dialog hosts: the dialog calls DoInit before it is shown, DoOk when it
// closes with OK and DoCancel otherwise. An exception in DoOk or DoCancel keeps the dialog open.
#include "foundation/ui/HvsFrame.h"

class TfrLeer : public ThvsFrame {
    Q_OBJECT
public:
    explicit TfrLeer(QWidget *owner = nullptr);

    virtual void DoInit() {}
    virtual void DoOk() {}
    virtual void DoCancel() {}

    // Ends the containing dialog with the result (after the current event).
    void CloseParent(int modalResult);
    [[noreturn]] void RaiseInputError(const QString &msg);
};
