// The one subset of a field table: the named entries in the order named, matched without case,
// "NAME#Caption" for a name the table holds twice, unknown names left out.
#include "platform/ui/kv_fieldtable.h"

#include <gtest/gtest.h>

namespace {

const kvui::TkvFieldTable kTable = {
    {.FieldName = "ART", .Caption = "Probenart"},
    {.FieldName = "ART", .Caption = "Ereignis"},
    {.FieldName = "AKTIV", .Caption = "Aktiv"},
    {.FieldName = "NUMMER", .Caption = "Nummer"},
    {.FieldName = "VPDatum", .Caption = "von"},
};

TEST(FieldSubset, TakesTheNamedEntriesInTheOrderNamed)
{
    struct Case {
        QStringList names;
        QStringList want; // field#caption of the result
    } cases[] = {
        {{"NUMMER", "AKTIV"}, {"NUMMER#Nummer", "AKTIV#Aktiv"}},
        {{"nummer", "vpdatum"}, {"NUMMER#Nummer", "VPDatum#von"}},
        {{"ART"}, {"ART#Probenart"}},
        {{"ART#Ereignis", "ART#Probenart"}, {"ART#Ereignis", "ART#Probenart"}},
        {{"FEHLT", "AKTIV", "ART#Keine"}, {"AKTIV#Aktiv"}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const kvui::TkvFieldDef &d : kvui::FieldSubset(kTable, c.names))
            got << d.FieldName + QLatin1Char('#') + d.Caption;
        EXPECT_EQ(got, c.want) << c.names.join(',').toStdString();
    }
}

} // namespace
