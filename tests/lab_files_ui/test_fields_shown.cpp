// The import wizards' field table, swept by one table: each field the shared wizard declares is
// shown on one of the window's pages (an editor bound to it, or a grid column) in every window
// built on it, unless the table marks it hidden (no editor and no grid column). The wizard shows
// one page at a time: each window is looked at on the page of the refused files.
#include "foundation/ui/fm_Leer.h"
#include "lab/files/ui/fr_DatenLabor.h"
#include "lab/files/ui/fr_DatenTWagen.h"
#include "lab_files_ui/import_frames_db.h"
#include "platform/ui/kv_fields_shown.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class ImportFieldsShown : public ImportFrames {
public:
    kv::fb::Database &db() { return p_->db; }
    QString archiveFolder() const { return archive(); }
};

struct ImportWindowCase {
    const char *window;
    // the wizard in its dialog, as the menu shows it
    std::function<TkvDatenWizard *(ImportFieldsShown &, QWidget *)> frame;
    std::vector<const kvui::TkvFieldTable *> tables;
};

const ImportWindowCase kImportWindows[] = {
    {"Tankwagendaten übernehmen",
     [](ImportFieldsShown &t, QWidget *dlg) -> TkvDatenWizard * { return new TfrDatenTWagen(t.db(), 1, t.archiveFolder(), dlg); },
     {&TkvDatenWizard::Fields}},
    {"Labordaten übernehmen",
     [](ImportFieldsShown &t, QWidget *dlg) -> TkvDatenWizard * { return new TfrDatenLabor(t.db(), 1, t.archiveFolder(), dlg); },
     {&TkvDatenWizard::Fields}},
};

TEST_F(ImportFieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    for (const ImportWindowCase &c : kImportWindows) {
        SCOPED_TRACE(c.window);
        TfmLeer dlg;
        dlg.setWindowTitle(QString::fromUtf8(c.window));
        TkvDatenWizard *fr = c.frame(*this, &dlg);
        dlg.SetFrame(fr);
        fr->DoInit();
        dlg.show();
        // the files and their messages are listed on the last page
        fr->Wizard()->ShowPage(fr->wpFehler());
        QApplication::processEvents();
        for (const kvui::TkvFieldTable *table : c.tables)
            EXPECT_EQ(kvguitest::FieldsOnNoPage(&dlg, *table).join(QStringLiteral(", ")).toStdString(), "");
        dlg.close();
    }
}

} // namespace
