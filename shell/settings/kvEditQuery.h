#pragma once
// A query whose rows the settings pages edit in a grid: it reads like ThvsFIBQuery, and every
// post or delete of a row is written to its table at once by the key (inside the query's
// transaction, which the page commits or rolls back). New rows take their key from the
// generator before they are written. An update that finds its row no longer there fails instead
// of pretending success.
#include "database/data/hvsFIBQuery.h"

#include <QSet>

class TkvEditQuery : public ThvsFIBQuery {
public:
    TkvEditQuery();
    ~TkvEditQuery() override;

    QString UpdateTable;
    QString KeyField = QStringLiteral("ID");
    QString Generator;
    // Fields that are shown but never written (upper case).
    QSet<QString> NotWritten;

    // The fields written for a row, in field order.
    QStringList WrittenFields() const;

protected:
    void InternalPost() override;
    void InternalDelete() override;
};
