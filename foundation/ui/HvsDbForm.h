#pragma once
#include "foundation/ui/HvsForm.h"

class THvsDBForm : public THvsForm {
    Q_OBJECT
public:
    using THvsForm::THvsForm;
    // Nothing fires it; no window binds it.
    TNotifyEvent OnCloseAllDB;
};
