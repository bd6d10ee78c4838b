/*
 * Each window hands its base a database, a static field table and either a table description or a
 * query, and overrides only the hooks where it differs. The editor fills in new records and checks
 * them before they are stored. The list adds only its query, columns and title. The import frame
 * does the most itself: it reads the file and writes every line twice, to the database and to the
 * rows in memory. It neither commits nor rolls back, but works in the transaction it gets from
 * Tr().
 */
#pragma once
// Small windows of each base over real product tables, as later windows will be written: the
// article editor (master data), the article list (selection) and the municipality-key import.
#include "database/data/hvsFIBExTable.h"
#include "database/data/hvsFIBQuery.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "foundation/ui/kvImportFrame.h"
#include "foundation/ui/kvMasterDataForm.h"
#include "foundation/ui/kvSelectList.h"
#include "platform/fb/kv_fb_statement.h"

#include <QFile>
#include <functional>

class TfmArtikel : public TkvMasterDataFormOf<ThvsFIBExTable> {
    Q_OBJECT
public:
    // Static, because the table is passed to the base constructor, which runs before any ordinary
    // member of this class exists.
    static inline const kvui::TkvFieldTable Fields = {
        {.FieldName = "NUMMER", .Caption = "Nummer", .Width = 80, .Required = true},
        {.FieldName = "BEZEICHNUNG", .Caption = "Bezeichnung", .Width = 160},
        {.FieldName = "PREIS", .Caption = "Preis", .Editor = kvui::TkvEditorKind::Number, .DisplayFormat = ",0.00"},
        {.FieldName = "MWST", .Caption = "MwSt-Satz", .Editor = kvui::TkvEditorKind::Number, .DisplayFormat = "0.0"},
    };
    explicit TfmArtikel(kv::fb::Database &db)
        : TkvMasterDataFormOf(db, {.Table = "KV_ARTIKEL", .Key = "ID", .Generator = "KV_ARTIKEL"}, Fields)
    {
        setWindowTitle(QStringLiteral("Artikel"));
    }
    // The entry routine: true when the user closed with OK.
    static bool Execute(kv::fb::Database &db, qint64 id)
    {
        // The callback opens the record in the newly made form, and db is passed on to its
        // constructor. Any result other than mrOk gives false.
        return hvs_tools::ShowModalAndFree<TfmArtikel>([&](TfmArtikel &f) { f.OpenRecord(id); }, db) == mrOk;
    }

protected:
    // JOB is not in Fields, so the user has no editor for it and a new record gets its value here.
    void InitRecord(TDataSet &t) override { t.FieldByName("JOB")->SetAsInteger(0); }
    void Validate() override
    {
        // A price of 0 is accepted, -0.01 is refused.
        if (Table().FieldByName("PREIS")->AsFloat() < 0)
            RaiseInputError(QStringLiteral("Der Preis darf nicht negativ sein"));
    }
};

class TfmArtikelAuswahl : public TkvSelectListOf<ThvsFIBQuery> {
    Q_OBJECT
public:
    static inline const kvui::TkvFieldTable Fields = {
        {.FieldName = "NUMMER", .Caption = "Nummer", .Width = 80, .Search = true},
        {.FieldName = "BEZEICHNUNG", .Caption = "Bezeichnung", .Width = 200},
        {.FieldName = "PREIS", .Caption = "Preis", .Width = 70, .DisplayFormat = ",0.00"},
    };
    // The query also fetches ID, which Fields leaves out, so it is in the data without having a
    // column of its own.
    explicit TfmArtikelAuswahl(kv::fb::Database &db)
        : TkvSelectListOf(db, "select ID, NUMMER, BEZEICHNUNG, PREIS from KV_ARTIKEL order by NUMMER", Fields)
    {
        setWindowTitle(QStringLiteral("Artikel auswählen"));
    }
};

// Reads "Schlüssel;Typ;Name;PLZ" lines into KV_GEMEINDESCHL.
class TfrGemeindeImport : public TkvImportFrame {
    Q_OBJECT
public:
    // These columns describe rows held in memory, so type and size are given here. TYP is missing:
    // it is stored in the database but not shown in the grid.
    static inline const kvui::TkvFieldTable Fields = {
        {.FieldName = "SCHLUESSEL", .Caption = "Schlüssel", .DataType = ftInteger, .Width = 70},
        {.FieldName = "NAME", .Caption = "Gemeinde", .DataType = ftString, .Size = 40, .Width = 180},
        {.FieldName = "PLZ", .Caption = "PLZ", .DataType = ftString, .Size = 10, .Width = 60},
        {.FieldName = "ID", .Caption = "ID", .DataType = ftInteger, .Width = 50},
    };
    TfrGemeindeImport(kv::fb::Database &db, QWidget *owner = nullptr) : TkvImportFrame(db, Fields, owner)
    {
        SetFileFilter(QStringLiteral("Textdateien (*.txt)"));
        SetProgressCaption(QStringLiteral("Gemeindeschlüssel einlesen"));
    }
    // Called after each line is read (tests act there as a user would while the import runs).
    std::function<void(int line)> OnLineRead;

protected:
    // Expects an open transaction in Tr(). An exception in the middle leaves the inserts made so
    // far in that transaction, and it is up to the caller to roll them back.
    void Import(const QString &fileName, TMemData &rows, kv::Progress &progress) override
    {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            throw kv::Exception(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden").arg(fileName));
        // Skipping empty parts keeps the newline at the end of the file from counting as a line,
        // so twelve lines give a progress total of 12.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        progress.Start(int(lines.size()), QStringLiteral("Gemeindeschlüssel werden eingelesen"));
        // Both statements are built once before the loop and used again for each line, in the same
        // transaction.
        kv::fb::Statement gen(Db(), Tr(), "select gen_id(KV_GEMEINDESCHL, 1) from rdb$database");
        kv::fb::Statement ins(Db(), Tr(),
                              "insert into KV_GEMEINDESCHL (ID, SCHLUESSEL, TYP, NAME, PLZ) "
                              "values (:ID, :SCHLUESSEL, :TYP, :NAME, :PLZ)");
        for (int i = 0; i < lines.size(); ++i) {
            progress.Cancelled();
            const QStringList parts = lines[i].trimmed().split(QLatin1Char(';'));
            // A line such as "5000;3;Gemeinde 1;24100" gives exactly four parts. Fewer end the
            // import, and further ones are ignored.
            if (parts.size() < 4)
                throw kv::Exception(QStringLiteral("Zeile %1: vier Angaben erwartet").arg(i + 1));
            ins.param("SCHLUESSEL").setInteger(parts[0].toInt());
            ins.param("TYP").setInteger(parts[1].toInt());
            ins.param("NAME").setString(parts[2]);
            ins.param("PLZ").setString(parts[3]);
            // One number per line goes into both the table and the grid row, so the two can be
            // matched. A generator is not reset by a rollback, so a cancelled import leaves a gap
            // in the numbers.
            const qint64 id = gen.scalar().toLongLong();
            ins.param("ID").setBigInt(id);
            ins.execute();
            rows.Append();
            rows.FieldByName("SCHLUESSEL")->SetAsInteger(parts[0].toInt());
            rows.FieldByName("NAME")->SetAsString(parts[2]);
            rows.FieldByName("PLZ")->SetAsString(parts[3]);
            rows.FieldByName("ID")->SetAsLargeInt(id);
            rows.Post();
            // The step comes before the callback, so the callback finds the progress already at
            // its own line number, which counts from 1.
            progress.Step();
            if (OnLineRead)
                OnLineRead(i + 1);
        }
    }
};
