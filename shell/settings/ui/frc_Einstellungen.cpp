/*
 * Closes a page's registered datasets on destruction and turns a No into kv::EAbort, which unwinds
 * the running action up to its handler.
 */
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

