/*
 * CreateDemoTable fills KV_DEMO, which has to exist before a DemoWindow is constructed, because
 * the constructor reads it at once. Rows travel from the database through load() into the dataset
 * ds, and from there through src to the grid and the editors. Posting a record in ds runs write(),
 * which sends that one row back and commits. load() and write() share the transaction tr_, while
 * stored() reads through one of its own and so checks what was really committed.
 */
#pragma once
// A demo window of the window kit (tests only): suppliers of a real table in a memory dataset,
// shown in a grid with bands, groups and footers, and in bound editors below it, both made from
// one field table. Posting a row writes it to the database.
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_fieldtable.h"
#include "platform/ui/kv_grid.h"

#include <QDialog>
#include <QFormLayout>
#include <QVBoxLayout>

namespace kvdemo {

inline void CreateDemoTable(kv::fb::Database &db)
{
    kv::fb::Transaction tr(db, "test", "tr");
    kv::fb::Statement(db, tr,
                      "create table KV_DEMO (ID integer not null primary key, MOLKEREI varchar(20), "
                      "NAME varchar(40) not null, MENGE numeric(18,4), AKTIV smallint, DATUM date)")
        .execute();
    // Firebird lets a new table be used only after the transaction that created it has committed,
    // so this comes before the insert is built on the same tr.
    tr.commit();
    struct Row { int id; const char *molkerei; const char *name; const char *menge; int aktiv; QDate datum; } rows[] = {
        {1, "Nordmilch", "Hansen, Hof", "1200.5", 1, QDate(2026, 3, 1)},
        {2, "Nordmilch", "Petersen GbR", "830", 1, QDate(2026, 3, 4)},
        {3, "Südmolkerei", "Maier & Söhne", "2100.25", 0, QDate()},
        {4, "Südmolkerei", "Huber", "400", 1, QDate(2026, 2, 27)},
        {5, "Westkäse", "Schulte", "999.75", 1, QDate(2026, 1, 15)},
    };
    // There is no column list, so the values must stay in the column order of the create
    // statement.
    kv::fb::Statement ins(db, tr, "insert into KV_DEMO values (:ID, :MOLKEREI, :NAME, :MENGE, :AKTIV, :DATUM)");
    for (const Row &r : rows) {
        ins.param("ID").setInteger(r.id);
        ins.param("MOLKEREI").setString(QString::fromUtf8(r.molkerei));
        ins.param("NAME").setString(QString::fromUtf8(r.name));
        // The parse result is dereferenced unchecked, so each menge text in rows must be a valid
        // number.
        ins.param("MENGE").setFixed(kv::Fixed4::parse(QString::fromLatin1(r.menge))->raw());
        ins.param("AKTIV").setInteger(r.aktiv);
        // An invalid QDate stands for no date: row 3 is stored with a null DATUM.
        if (r.datum.isValid())
            ins.param("DATUM").setDate(r.datum);
        else
            ins.param("DATUM").setNull();
        ins.execute();
    }
    tr.commit();
}

// The window's fields, declared once: grid columns, editor rows and the required check.
inline const kvui::TkvFieldTable &DemoFields()
{
    using K = kvui::TkvEditorKind;
    // Built on the first call and shared by all later ones. Band counts from 0 into the list given
    // to SetBands, so MENGE with Band 1 stands under "Lieferung"; reordering the bands means
    // renumbering here.
    static const kvui::TkvFieldTable fields = {
        {.FieldName = "ID", .Caption = "ID", .DataType = ftInteger, .Editor = K::None, .Width = 40, .ReadOnly = true,
         .Band = 0},
        {.FieldName = "NAME", .Caption = "Name", .DataType = ftString, .Size = 40, .Width = 150, .Required = true,
         .Search = true, .Band = 0},
        {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftString, .Size = 20, .Editor = K::Combo,
         .InGrid = false, .Items = {{"Nordmilch", "Nordmilch"}, {"Südmolkerei", "Südmolkerei"}, {"Westkäse", "Westkäse"}}},
        {.FieldName = "MENGE", .Caption = "Menge kg", .DataType = ftFixed, .Editor = K::Number, .Width = 100,
         .DisplayFormat = ",0.00", .Band = 1, .Summary = kvui::TkvColumn::skSum, .SummaryFormat = ",0.00"},
        {.FieldName = "AKTIV", .Caption = "Aktiv", .DataType = ftSmallint, .Editor = K::CheckBox, .Width = 50, .Band = 1,
         .CheckedValue = 1, .UncheckedValue = 0},
        {.FieldName = "DATUM", .Caption = "Lieferbeginn", .DataType = ftDate, .Editor = K::Date, .Width = 100,
         .DisplayFormat = "dd.mm.yyyy", .Band = 2, .Summary = kvui::TkvColumn::skCount},
    };
    return fields;
}

class DemoWindow : public QDialog {
public:
    explicit DemoWindow(kv::fb::Database &db) : db_(db), tr_(db, this, QStringLiteral("tr"))
    {
        setWindowTitle(QStringLiteral("Lieferanten"));
        kvui::CreateFields(DemoFields(), ds);
        load();
        // Hooked up only after load(), which posts each row it appends; set earlier, it would
        // write every row back to the database while the select is still being read.
        ds.BeforePost = [this](TDataSet &) { write(); };

        grid = new kvui::TkvGrid(this);
        grid->SetDataSource(&src);
        grid->SetColumns(kvui::GridColumns(DemoFields()));
        grid->SetBands({{QStringLiteral("Lieferant"), true}, {QStringLiteral("Lieferung"), false}, {QStringLiteral("Termine"), false}});
        // MOLKEREI is kept out of the grid columns by InGrid = false and appears as the group
        // instead.
        grid->SetGroupField(QStringLiteral("MOLKEREI"), QStringLiteral("Molkerei"));
        // The row number is ignored and the values come from the current record of ds, so the
        // style is right only while that record is the one being drawn.
        grid->SetCellStyle([this](int, const QString &field, kvui::TkvCellStyle &st) {
            // inactive suppliers in grey, large deliveries in bold
            if (ds.FieldByName("AKTIV")->AsInteger() == 0)
                st.Foreground = Qt::gray;
            // Only the MENGE cell turns bold: 2100.25 does, 1200.5 does not. The grey above
            // applies to all cells of the row, so supplier 3 gets both.
            if (field == QLatin1String("MENGE") && ds.FieldByName("MENGE")->AsFloat() >= 2000)
                st.Bold = true;
        });
        rows = kvui::BuildEditorRows(DemoFields(), &src, this);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(grid, 1);
        lay->addLayout(rows.Layout);
        resize(620, 480);
    }

    // The value of a column in the database, read anew.
    QVariant stored(int id, const QString &column)
    {
        kv::fb::Transaction tr(db_, "test", "tr");
        // A column name cannot be a bound parameter, so it is put into the statement text; the id
        // is bound.
        kv::fb::Statement st(db_, tr, QStringLiteral("select %1 from KV_DEMO where ID = :ID").arg(column));
        st.param("ID").setInteger(id);
        return st.scalar();
    }

    TMemData ds;
    TDataSource src{&ds};
    kvui::TkvGrid *grid;
    kvui::TkvEditorRows rows;
    // The widget class asked for here and below must match the Editor kind the field has in
    // DemoFields().
    kvui::TkvDBEdit *edName() const { return rows.As<kvui::TkvDBEdit>("NAME"); }
    kvui::TkvDBNumberEdit *edMenge() const { return rows.As<kvui::TkvDBNumberEdit>("MENGE"); }
    kvui::TkvDBCheckBox *cbAktiv() const { return rows.As<kvui::TkvDBCheckBox>("AKTIV"); }
    kvui::TkvDBDateEdit *edDatum() const { return rows.As<kvui::TkvDBDateEdit>("DATUM"); }

private:
    void load()
    {
        ds.Open();
        kv::fb::Statement st(db_, tr_, "select ID, MOLKEREI, NAME, MENGE, AKTIV, DATUM from KV_DEMO order by MOLKEREI, ID");
        st.execute();
        while (st.next()) {
            ds.Append();
            for (const char *name : {"ID", "MOLKEREI", "NAME", "AKTIV", "DATUM"})
                ds.FieldByName(QString::fromLatin1(name))->SetValue(st.field(QString::fromLatin1(name)).value());
            // MENGE is left out of the loop above because it is carried over as a Fixed4 built
            // from the raw value.
            ds.FieldByName("MENGE")->SetAsFixed(kv::Fixed4::fromRaw(st.field("MENGE").asFixed()));
            ds.Post();
        }
        tr_.commitIfActive();
        // Appending leaves the last row current; this returns to the first in the select's order,
        // ID 1 for the demo rows.
        ds.First();
    }

    void write()
    {
        // Runs before any SQL, so a failed check that throws leaves the database untouched.
        kvui::CheckRequired(DemoFields(), ds);
        kv::fb::Statement st(db_, tr_,
                             "update KV_DEMO set MOLKEREI = :MOLKEREI, NAME = :NAME, MENGE = :MENGE, AKTIV = :AKTIV, "
                             "DATUM = :DATUM where ID = :ID");
        for (const char *name : {"ID", "MOLKEREI", "NAME", "AKTIV"})
            st.param(QString::fromLatin1(name)).setValue(ds.FieldByName(QString::fromLatin1(name))->Value());
        TField *menge = ds.FieldByName("MENGE");
        // Null is tested first, since a null value would otherwise be written as a default Fixed4
        // instead of null.
        menge->IsNull() ? st.param("MENGE").setNull() : st.param("MENGE").setFixed(menge->Value().value<kv::Fixed4>().raw());
        TField *datum = ds.FieldByName("DATUM");
        datum->IsNull() ? st.param("DATUM").setNull() : st.param("DATUM").setDate(datum->AsDateTime().date());
        st.execute();
        // Committing on each post lets stored() see the change from its separate transaction.
        tr_.commit();
    }

    // Held by reference, so the database must outlive the window.
    kv::fb::Database &db_;
    kv::fb::Transaction tr_;
};

} // namespace kvdemo
