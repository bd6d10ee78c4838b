#pragma once
#include "foundation/ui/HvsForm.h"

class THvsDBForm : public THvsForm {
    Q_OBJECT
public:
    using THvsForm::THvsForm;
    // Kept for windows that bind it; nothing fires it.
    TNotifyEvent OnCloseAllDB;
};
