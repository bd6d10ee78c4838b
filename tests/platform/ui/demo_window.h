#pragma once
// A demo window of the window kit (tests only): suppliers of a real table in a memory dataset,
// shown in a grid with bands, groups and footers, and in bound editors below it. Posting a row
// writes it to the database.
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"

#include <QDialog>
#include <QFormLayout>
#include <QVBoxLayout>

namespace kvdemo {

inline void CreateDemoTable(kv::fb::Database &db)
{
    kv::fb::Transaction tr(db);
    kv::fb::Statement(db, tr,
                      "create table KV_DEMO (ID integer not null primary key, MOLKEREI varchar(20), "
                      "NAME varchar(40) not null, MENGE numeric(18,4), AKTIV smallint, DATUM date)")
        .execute();
    tr.commit();
    struct Row { int id; const char *molkerei; const char *name; const char *menge; int aktiv; QDate datum; } rows[] = {
        {1, "Nordmilch", "Hansen, Hof", "1200.5", 1, QDate(2026, 3, 1)},
        {2, "Nordmilch", "Petersen GbR", "830", 1, QDate(2026, 3, 4)},
        {3, "Südmolkerei", "Maier & Söhne", "2100.25", 0, QDate()},
        {4, "Südmolkerei", "Huber", "400", 1, QDate(2026, 2, 27)},
        {5, "Westkäse", "Schulte", "999.75", 1, QDate(2026, 1, 15)},
    };
    kv::fb::Statement ins(db, tr, "insert into KV_DEMO values (:ID, :MOLKEREI, :NAME, :MENGE, :AKTIV, :DATUM)");
    for (const Row &r : rows) {
        ins.param("ID").setInteger(r.id);
        ins.param("MOLKEREI").setString(QString::fromUtf8(r.molkerei));
        ins.param("NAME").setString(QString::fromUtf8(r.name));
        ins.param("MENGE").setFixed(kv::Fixed4::parse(QString::fromLatin1(r.menge))->raw());
        ins.param("AKTIV").setInteger(r.aktiv);
        if (r.datum.isValid())
            ins.param("DATUM").setDate(r.datum);
        else
            ins.param("DATUM").setNull();
        ins.execute();
    }
    tr.commit();
}

class DemoWindow : public QDialog {
public:
    explicit DemoWindow(kv::fb::Database &db) : db_(db), tr_(db)
    {
        setWindowTitle(QStringLiteral("Lieferanten"));
        ds.AddField("ID", ftInteger);
        ds.AddField("MOLKEREI", ftString, 20)->SetDisplayLabel(QStringLiteral("Molkerei"));
        TField *name = ds.AddField("NAME", ftString, 40);
        name->SetDisplayLabel(QStringLiteral("Name"));
        name->Required = true;
        // an empty text is no name
        name->OnSetText = [](TField &f, const QString &s) { s.trimmed().isEmpty() ? f.Clear() : f.SetAsString(s); };
        TField *menge = ds.AddField("MENGE", ftFixed);
        menge->SetDisplayLabel(QStringLiteral("Menge kg"));
        menge->DisplayFormat = QStringLiteral(",0.00");
        ds.AddField("AKTIV", ftSmallint)->SetDisplayLabel(QStringLiteral("Aktiv"));
        TField *datum = ds.AddField("DATUM", ftDate);
        datum->SetDisplayLabel(QStringLiteral("Lieferbeginn"));
        datum->DisplayFormat = QStringLiteral("dd.mm.yyyy");
        load();
        ds.BeforePost = [this](TDataSet &) { write(); };

        grid = new kvui::TkvGrid(this);
        kvui::TkvColumn cId{QStringLiteral("ID")};
        cId.Band = 0;
        cId.Width = 40;
        cId.ReadOnly = true;
        kvui::TkvColumn cName{QStringLiteral("NAME")};
        cName.Band = 0;
        cName.Width = 150;
        kvui::TkvColumn cMenge{QStringLiteral("MENGE")};
        cMenge.Band = 1;
        cMenge.Width = 100;
        cMenge.Summary = kvui::TkvColumn::skSum;
        cMenge.SummaryFormat = QStringLiteral(",0.00");
        kvui::TkvColumn cAktiv{QStringLiteral("AKTIV")};
        cAktiv.Band = 1;
        cAktiv.Width = 50;
        cAktiv.CheckBox = true;
        cAktiv.CheckedValue = 1;
        cAktiv.UncheckedValue = 0;
        kvui::TkvColumn cDatum{QStringLiteral("DATUM")};
        cDatum.Band = 2;
        cDatum.Width = 100;
        cDatum.Summary = kvui::TkvColumn::skCount;
        kvui::TkvColumn cMolk{QStringLiteral("MOLKEREI")};
        cMolk.Visible = false;
        grid->SetDataSource(&src);
        grid->SetColumns({cId, cName, cMenge, cAktiv, cDatum, cMolk});
        grid->SetBands({{QStringLiteral("Lieferant"), true}, {QStringLiteral("Lieferung"), false}, {QStringLiteral("Termine"), false}});
        grid->SetGroupField(QStringLiteral("MOLKEREI"), QStringLiteral("Molkerei"));
        grid->SetCellStyle([this](int, const QString &field, kvui::TkvCellStyle &st) {
            // inactive suppliers in grey, large deliveries in bold
            if (ds.FieldByName("AKTIV")->AsInteger() == 0)
                st.Foreground = Qt::gray;
            if (field == QLatin1String("MENGE") && ds.FieldByName("MENGE")->AsFloat() >= 2000)
                st.Bold = true;
        });

        edName = new kvui::TkvDBEdit(this);
        edMenge = new kvui::TkvDBNumberEdit(this);
        cbAktiv = new kvui::TkvDBCheckBox(QStringLiteral("Aktiv"), this);
        cbAktiv->ValueChecked = 1;
        cbAktiv->ValueUnchecked = 0;
        edDatum = new kvui::TkvDBDateEdit(this);
        cbMolkerei = new kvui::TkvDBComboBox(this);
        cbMolkerei->SetItems({{QStringLiteral("Nordmilch"), QStringLiteral("Nordmilch")},
                              {QStringLiteral("Südmolkerei"), QStringLiteral("Südmolkerei")},
                              {QStringLiteral("Westkäse"), QStringLiteral("Westkäse")}});
        edName->SetDataField(QStringLiteral("NAME"));
        edMenge->SetDataField(QStringLiteral("MENGE"));
        cbAktiv->SetDataField(QStringLiteral("AKTIV"));
        edDatum->SetDataField(QStringLiteral("DATUM"));
        cbMolkerei->SetDataField(QStringLiteral("MOLKEREI"));
        for (kvui::TkvFieldBinding *b : {&edName->Binding(), &edMenge->Binding(), &cbAktiv->Binding(),
                                         &edDatum->Binding(), &cbMolkerei->Binding()})
            b->SetDataSource(&src);

        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Name"), edName);
        form->addRow(QStringLiteral("Molkerei"), cbMolkerei);
        form->addRow(QStringLiteral("Menge kg"), edMenge);
        form->addRow(QStringLiteral("Lieferbeginn"), edDatum);
        form->addRow(QString(), cbAktiv);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(grid, 1);
        lay->addLayout(form);
        resize(620, 480);
    }

    // The value of a column in the database, read anew.
    QVariant stored(int id, const QString &column)
    {
        kv::fb::Transaction tr(db_);
        kv::fb::Statement st(db_, tr, QStringLiteral("select %1 from KV_DEMO where ID = :ID").arg(column));
        st.param("ID").setInteger(id);
        return st.scalar();
    }

    TMemData ds;
    TDataSource src{&ds};
    kvui::TkvGrid *grid;
    kvui::TkvDBEdit *edName;
    kvui::TkvDBNumberEdit *edMenge;
    kvui::TkvDBCheckBox *cbAktiv;
    kvui::TkvDBDateEdit *edDatum;
    kvui::TkvDBComboBox *cbMolkerei;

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
            ds.FieldByName("MENGE")->SetAsFixed(kv::Fixed4::fromRaw(st.field("MENGE").asFixed()));
            ds.Post();
        }
        tr_.commitIfActive();
        ds.First();
    }

    void write()
    {
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (TField *f = ds.Fields(i); f->Required && f->IsNull()) {
                f->FocusControl();
                throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->DisplayName()));
            }
        kv::fb::Statement st(db_, tr_,
                             "update KV_DEMO set MOLKEREI = :MOLKEREI, NAME = :NAME, MENGE = :MENGE, AKTIV = :AKTIV, "
                             "DATUM = :DATUM where ID = :ID");
        for (const char *name : {"ID", "MOLKEREI", "NAME", "AKTIV"})
            st.param(QString::fromLatin1(name)).setValue(ds.FieldByName(QString::fromLatin1(name))->Value());
        TField *menge = ds.FieldByName("MENGE");
        menge->IsNull() ? st.param("MENGE").setNull() : st.param("MENGE").setFixed(menge->Value().value<kv::Fixed4>().raw());
        TField *datum = ds.FieldByName("DATUM");
        datum->IsNull() ? st.param("DATUM").setNull() : st.param("DATUM").setDate(datum->AsDateTime().date());
        st.execute();
        tr_.commit();
    }

    kv::fb::Database &db_;
    kv::fb::Transaction tr_;
};

} // namespace kvdemo
