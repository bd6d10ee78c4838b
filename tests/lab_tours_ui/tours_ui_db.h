#pragma once
// The tour windows' tests: a fresh product database (embedded or server) with dairies,
// suppliers and tanker and analyser files imported as the laboratory imports them, and a
// message-box answerer.
#include "database/product/kvConstPWert.h"
#include "database/standard_keys.h"
#include "lab/files/dm_Labordaten.h"
#include "lab/files/dm_Tankwagen.h"
#include "lab_files/files_db.h"
#include "lab_tours/tours_db.h"
#include "platform/core/kv_ansi.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace kvtest {

using TourBoxes = kvguitest::BoxRecorder;

inline void tourShot(QWidget *w, const QString &name)
{
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The tour information's rows, as its grid shows them.
inline TDataSet &infoTourRows(QWidget *f) { return *kvguitest::ChildNamed<kvui::TkvGrid>(f, "vTour")->DataSource()->DataSet(); }

// The clean-up's settings, as its editor of the days shows them.
inline TDataSet &cleanUpSettings(QWidget *f)
{
    for (QWidget *w : f->findChildren<QWidget *>())
        if (auto *e = dynamic_cast<kvui::TkvDataAware *>(w); e && e->DataField() == QLatin1String("PROBEN_BEREINIGEN") && e->DataSource())
            return *e->DataSource()->DataSet();
    throw std::runtime_error("the clean-up shows no editor of its days");
}

// The sample assignment's rows, as its grid shows them.
inline TDataSet &zuordnenRows(QWidget *f) { return *kvguitest::ChildNamed<kvui::TkvGrid>(f, "grProben")->DataSource()->DataSet(); }

class ToursUiDb : public ToursDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ToursDb);
        ASSERT_TRUE(QDir().mkpath(in()));
    }

    QString in() const { return tmp_.file(QStringLiteral("in")); }
    QString archive() const { return tmp_.file(QStringLiteral("archiv")); }

    int dairy(int nr)
    {
        const int id = gen("KV_ID");
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'Molkerei %2',0)").arg(id).arg(nr));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2020-01-01',0)").arg(id).arg(nr));
        return id;
    }
    int supplier(int dairyId, int lnr)
    {
        const int id = gen("KV_ID");
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'Hof %2',0)").arg(id).arg(lnr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2020-01-01',%2,0)").arg(id).arg(dairyId));
        const int lm = gen("KV_LIEF_MOLK");
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,%2,%3,%4,'2020-01-01',1,0)")
                 .arg(lm).arg(dairyId).arg(id).arg(lnr));
        return lm;
    }

    // Imports a MAK tanker file of the given lines; the tours it wrote.
    QList<int> importTanker(const QString &name, const QStringList &lines)
    {
        QByteArray b;
        for (const QString &l : lines)
            b += kv::toAnsi(l) + "\r\n";
        QFile f(QDir(in()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        f.close();
        TdmTankwagen m(db(), 1, archive());
        EXPECT_TRUE(m.ImportFile(0, name, in())) << m.ErrorText().toStdString();
        QList<int> tours;
        for (const QString &t : m.ImportedTours())
            tours << t.toInt();
        return tours;
    }

    // The analyser codes of the sample-value kinds, as the laboratory sets them up.
    void configureKinds()
    {
        for (const QString &sql : kvtest::analyserSetupSql())
            exec(sql);
    }
    // Imports an analyser file with fat values of the barcodes (8 digits); its laboratory batch.
    int importLab(const QString &name, const QDate &udatum, const QList<QByteArray> &barcodes)
    {
        configureKinds();
        QByteArray file = labHeader1(QByteArray(), udatum.toString(QStringLiteral("ddMMyy")).toLatin1());
        int pnr = 0;
        for (const QByteArray &bc : barcodes) {
            int s = 0;
            for (int i = 0; i < 8; i += 2)
                s += bc.mid(i, 2).toInt();
            const QByteArray checked = bc + QByteArray::number(s % 100).rightJustified(2, '0');
            file += labRec("#F3", QByteArray::number(++pnr)) + labRec("#69", checked) + labRec("#01", "4,1") + labRec("#02", "3,4");
        }
        QFile f(QDir(in()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        TdmLabordaten m(db(), 1, archive());
        m.SetProgress(nullptr);
        EXPECT_TRUE(m.ImportFile(in(), 2, name)) << m.ErrorText().toStdString();
        return scalar(QStringLiteral("select max(ID) from KV_BATCHLAB where BATCH_LABOR='%1'").arg(name)).toInt();
    }

    TempDir tmp_;
};

} // namespace kvtest
