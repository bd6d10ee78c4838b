#include "shell/settings/ui/frc_Einstellungen.h"

#include "database/data/hvs_dbtools.h"
#include "database/data/kvMessages.h"
#include "platform/core/kv_error.h"

TfrcEinstellungen::TfrcEinstellungen(QWidget *owner) : ThvsFrame(owner) {}

TfrcEinstellungen::~TfrcEinstellungen() { hvs_dbtools::CloseFrameDataSets(OwnDataSets); }

void TfrcEinstellungen::ConfirmOrAbort(const QString &msg)
{
    if (!kvMessages::YesNo(msg))
        throw kv::EAbort();
}

kvui::TkvFieldTable TfrcEinstellungen::Part(const kvui::TkvFieldTable &table, const QStringList &fieldNames)
{
    kvui::TkvFieldTable out;
    for (const kvui::TkvFieldDef &f : table)
        for (const QString &n : fieldNames) {
            const QString name = n.section(QLatin1Char('#'), 0, 0);
            const QString caption = n.section(QLatin1Char('#'), 1);
            if (name.compare(f.FieldName, Qt::CaseInsensitive) == 0 && (caption.isEmpty() || caption == f.Caption)) {
                out.push_back(f);
                break;
            }
        }
    return out;
}
