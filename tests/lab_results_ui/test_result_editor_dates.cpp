// The result editor checks its dates before it saves, on both engines: a sampling or examination
// date after today, or before the first day the program takes, is refused with the date check's
// message and nothing is saved; today is taken.
#include "shell_settings/settings_db.h"

#include "database/product/kvInitialData.h"
#include "lab/results/ui/fm_UErgBearb.h"
#include "lab_results_ui/result_editor_parts.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_format.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class ResultEditorDates : public SettingsTest {};

TEST_P(ResultEditorDates, ADateAfterTodayOrBefore2011IsRefusedAndTodayIsSaved)
{
    ASSERT_TRUE(kvInitialData::RunReorganisation(other_->db, 0).ok());
    const int m = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(405, 1, 0)"));
    const int lm = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 45, 1, null, 0)").arg(m));
    const QDate today = QDate::currentDate();
    const QDate tomorrow = today.addDays(1);
    // the first day taken, in the local date format
    const QString first = QStringLiteral("P-Datum muss >= \"%1\" !").arg(kv::DateToStr(kv::TDateTime::encode(2011, 1, 1)));
    const struct {
        const char *name;
        QDate pdatum, udatum;
        QString says; // empty: saved
    } cases[] = {
        {"U-Datum 17.12.2030", today, QDate(2030, 12, 17), "U-Datum liegt in der Zukunft!"},
        {"U-Datum morgen", today, tomorrow, "U-Datum liegt in der Zukunft!"},
        // a sample not yet taken, in the month it will be taken in
        {"P-Datum und U-Datum morgen", tomorrow, tomorrow, "P-Datum liegt in der Zukunft!"},
        {"P-Datum und U-Datum 31.12.2010", QDate(2010, 12, 31), QDate(2010, 12, 31), first},
        {"P-Datum 31.12.2010, U-Datum heute", QDate(2010, 12, 31), today, first},
        {"heute", today, today, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfmUergBearb e(dm_->db, 1, nullptr, nullptr);
        e.Init(nullptr, m, lm, c.pdatum, true);
        e.show();
        resulttest::Shown(e).Edit();
        resulttest::Shown(e).FieldByName(QStringLiteral("PDATUM"))->SetAsDate(c.pdatum);
        resulttest::Shown(e).FieldByName(QStringLiteral("UDATUM"))->SetAsDate(c.udatum);
        resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.1);
        boxes_.shown.clear();
        ASSERT_TRUE(resulttest::Button(e, QStringLiteral("Übernehmen"))->isEnabled());
        resulttest::Button(e, QStringLiteral("Übernehmen"))->click();
        QApplication::processEvents();
        const QString &says = c.says;
        EXPECT_EQ(boxes_.shown, says.isEmpty() ? QStringList() : QStringList{QStringLiteral("E: ") + says});
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(lm)), says.isEmpty() ? 1 : 0);
        EXPECT_EQ(e.Changed(), says.isEmpty());
        if (says.isEmpty()) {
            EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1 and cast(PDATUM as date)='%2'")
                                .arg(lm)
                                .arg(today.toString(Qt::ISODate))),
                      1);
        } else {
            // the editor keeps what was typed
            EXPECT_EQ(resulttest::Shown(e).FieldByName(QStringLiteral("UDATUM"))->AsDate(), c.udatum);
            EXPECT_TRUE(e.Modified());
        }
    }
}

KV_FB_INSTANTIATE(ResultEditorDates);

} // namespace
