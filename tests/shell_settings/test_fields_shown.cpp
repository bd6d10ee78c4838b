// Every settings page's field table, swept by one table: each field it declares is shown on the
// page (an editor bound to it, or a grid column), unless the table marks it hidden (no editor and
// no grid column). A field declared and put on no page is a setting the user never sees.
#include "settings_db.h"

#include "platform/ui/kv_fields_shown.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_Anzeige.h"
#include "shell/settings/ui/fr_EinstAdresse.h"
#include "shell/settings/ui/fr_EinstDruck.h"
#include "shell/settings/ui/fr_EinstLand.h"
#include "shell/settings/ui/fr_FirebirdServer.h"
#include "shell/settings/ui/fr_PrgSchluessel.h"
#include "shell/settings/ui/fr_Service.h"
#include "shell/settings/ui/fr_Verzeichnisse.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class FieldsShown : public SettingsTest {
public:
    using SettingsTest::exec;
};

struct PageCase {
    const char *node;
    // rows the page needs to be shown (none when null)
    void (*prepare)(FieldsShown &);
    std::vector<const kvui::TkvFieldTable *> tables;
};

const PageCase kPages[] = {
    {"Bundesland", nullptr, {&TfrEinstLand::Fields}},
    {"Anzeige", nullptr, {&TfrAnzeige::Fields}},
    {"Adresse", nullptr, {&TfrEinstAdresse::Fields}},
    {"Verzeichnisse", nullptr, {&TfrVerzeichnisse::Fields}},
    {"Drucker", nullptr, {&TfrEinstDruck::Fields}},
    {"Schlüssel/Programm/Testgruppe",
     [](FieldsShown &t) {
         t.exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) values(5000010,90,-1,'X','Testgruppe',1,0)");
         t.exec("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) values(5000011,90,1,'x1','Eins',1,0)");
     },
     {&TfrPrgSchluessel::Fields}},
    {"Service", nullptr, {&TfrService::Fields}},
    {"Service/Datenbankserver", nullptr, {&TfrFirebirdServer::Fields}},
};

TEST_P(FieldsShown, EveryFieldOfAPagesTableIsOnThePageOrMarkedHidden)
{
    for (const PageCase &c : kPages) {
        SCOPED_TRACE(c.node);
        if (c.prepare)
            c.prepare(*this);
        TfmEinstellungen dlg;
        dlg.show();
        ASSERT_TRUE(dlg.SelectNode(QString::fromUtf8(c.node))) << boxes_.shown.join('|').toStdString();
        QApplication::processEvents();
        // the page alone: the dialog keeps the pages it made before, the first one shown on opening
        QWidget *page = dlg.Current();
        ASSERT_NE(page, nullptr);
        for (const kvui::TkvFieldTable *table : c.tables)
            EXPECT_EQ(kvguitest::FieldsOnNoPage(page, *table).join(QStringLiteral(", ")).toStdString(), "");
        dlg.done(mrAbort);
    }
}

} // namespace

KV_FB_INSTANTIATE(FieldsShown);
