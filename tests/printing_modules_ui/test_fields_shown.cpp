// Every supplier-letter window's field table, swept by one table: each field it declares is shown
// on one of the window's pages (an editor bound to it, or a grid column), unless the table marks
// it hidden. A wizard's pages are its pages: a field counts as shown when one page the wizard
// offers shows it.
#include "printing_modules/modules_fixture.h"
#include "foundation_ui/wizard_fields_shown.h"

#include "printing/modules/ui/fm_Briefe_erstellen.h"
#include "printing/modules/ui/fm_DrJob_Wiederholung.h"

#include <QApplication>

using namespace modulestest;

namespace {

class FieldsShown : public ModulesTest {};

using WindowCase = kvguitest::TFieldsWindow<FieldsShown>;

template <class T>
std::shared_ptr<QWidget> shown(FieldsShown &)
{
    auto f = std::make_shared<T>();
    f->show();
    QApplication::processEvents();
    return f;
}

const WindowCase kWindows[] = {
    {"Wiederholung Lieferantenbriefe", shown<TfmDrJob_Wiederholung>, {&TfmDrJob_Wiederholung::Fields}},
    {"Lieferantenbriefe erstellen", shown<TfmBriefe_erstellen>,
     {&TfmBriefe_erstellen::AuswFields, &TfmBriefe_erstellen::WFields, &TfmBriefe_erstellen::IFields,
      &TfmBriefe_erstellen::BriefFields}},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    kvguitest::ExpectEveryFieldShown<FieldsShown>(*this, kWindows, kvguitest::FieldsOnNoWizardPage);
}

} // namespace

KV_FB_INSTANTIATE(FieldsShown);
