#pragma once
// The dialog "Datenbank prüfen": runs the check of date fields over the schema definition and
// writes its report into the program's data folder.
#include "foundation/ui/fm_Leer.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDate>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class THvsIBDef;

// No Q_OBJECT: its transaction keeps the name tr, which Qt's translation function would hide.
class TfmDB_pruefen : public TfmLeer {
public:
    // today: the session's clock; folder: where the report goes.
    TfmDB_pruefen(QWidget *owner, const THvsIBDef &def, kv::fb::Database &db, std::function<QDate()> today,
                  const QString &folder);

    QProgressBar *pbTabellen;
    QLabel *laTabelle;
    QPushButton *btnStart;
    QPushButton *btnAbbrechen;
    kv::fb::Transaction tr;

    // The report written by the last check; empty before.
    QString ReportFile() const { return reportFile_; }
    void Start();

protected:
    void DoClose() override;

private:
    const THvsIBDef &def_;
    std::function<QDate()> today_;
    QString folder_;
    QString reportFile_;
};

namespace fm_DB_pruefen {
// With the central data module; the modal result.
int Execute();
} // namespace fm_DB_pruefen
