#pragma once
// The supplier information window's tests: a seeded product database (embedded and server) with a
// dairy, its suppliers, a year of results and samples, ratings and letters, and the window opened
// on a membership and month.
#include "printing_modules/modules_fixture.h"

#include "foundation/kvWindowMessages.h"
#include "lab/rating/ui/kvRatingEntries.h"
#include "lab/suppliers/ui/fm_InfoLieferant.h"
#include "lab/suppliers/ui/kvSuppliersEntries.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "printing/hvsPrintDocument.h"
#include "printing/hvsPrintStd.h"
#include "shell/addresses/ui/kvAddressesEntries.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <memory>
#include <stdexcept>

namespace infotest {

using namespace modulestest;

// Until the window has done what follows its events: the posted events handled and, when given,
// the letter preview, which loads once the cursor rests, loaded (a condition, not a time).
inline void infoSettle(TfmInfoLieferant *w = nullptr)
{
    QElapsedTimer t;
    t.start();
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    while (w && w->BriefVorschauPending() && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

class SupplierInfoWindow : public ModulesTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ModulesTest);
        kvSuppliersEntries::RegisterEntries();
        kvAddressesEntries::RegisterEntries();
        kvRatingEntries::RegisterEntries();
        user_ = dm().GetAnmeldung(2);
        job_ = dm().GetAnmeldung(1);
        seed();
        commit();
    }
    void TearDown() override
    {
        fm_InfoLieferant::FreeInstance();
        kvWindowMessages::UnregisterAll();
        ModulesTest::TearDown();
    }

    void seed()
    {
        dairy_ = dairy(12, QStringLiteral("Molkerei Nordmark"));
        lm_ = supplier(dairy_, 345, QStringLiteral("Hof Janssen"));
        lm2_ = supplier(dairy_, 350, QStringLiteral("Hof Peters"));
        supplier(dairy_, 347, QStringLiteral("Hof Alt"), false);
        run(QStringLiteral("update KV_ADRESSE set EMAIL='janssen@hof.de', FAX='04941 1234', STRASSE='Deichweg 3' "
                           "where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(lm_));
        // one result a month for twelve months, two more on a March day, one with a tour sample
        for (int m = 0; m < 12; ++m) {
            const QDate d = QDate(2016, 4, 10).addMonths(m);
            const int r = result(lm_, d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 06:15"));
            rvalue(r, 1, 4.1 + m * 0.01, d.toString(QStringLiteral("yyyy-MM-dd")));
        }
        marchResult_ = result(lm_, QStringLiteral("2017-03-02 07:40"));
        rvalue(marchResult_, 5, 250, QStringLiteral("2017-03-03"));
        const int tw = gen("KV_TWAGEN");
        run(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW%1',0)").arg(tw));
        tour_ = gen("KV_TOUR");
        run(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%2,7,3,%3,0)").arg(tour_).arg(tw).arg(dairy_));
        for (int m = 0; m < 12; ++m) {
            const QDate d = QDate(2016, 4, 10).addMonths(m);
            const int p = gen("KV_PROBE");
            run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                               "values(%1,%2,345,'%3 06:15',1,%4,%5,1000,%6,0)")
                    .arg(p).arg(lm_).arg(d.toString(QStringLiteral("yyyy-MM-dd"))).arg(tour_).arg(m + 1)
                    .arg(m == 11 ? QString::number(marchResult_) : QStringLiteral("null")));
        }
        // two input values of a day's mean
        const int mean = result(lm_, QStringLiteral("2017-03-20"));
        run(QStringLiteral("update KV_UERGEBNIS set P_BKZ=5 where ID=%1").arg(mean));
        for (const char *t : {"2017-03-20 05:00", "2017-03-20 17:00"}) {
            const int r = result(lm_, QString::fromLatin1(t));
            run(QStringLiteral("update KV_UERGEBNIS set UERGEBNIS_MW=%1 where ID=%2").arg(mean).arg(r));
        }
        // the March rating: an overrun after re-admission, corrected
        rating_ = rating(lm_, QStringLiteral("2017-03-01"), QStringLiteral("N_ZZ,MW_ZELLEN,GT_KLASSE"), QStringLiteral("14,420,1"));
        run(QStringLiteral("update KV_BEWERTUNG set BEW_STATUS=3 where ID=%1").arg(rating_));
        rating(lm_, QStringLiteral("2017-02-01"), QStringLiteral("N_ZZ,MW_ZELLEN"), QStringLiteral("2,410"));
        // the dairy takes over exactly one of the additional analyses of the menus
    int labSettings = val(QStringLiteral("select first 1 ID from KV_PUEBERN where ADRESSE=1")).toInt();
    if (labSettings == 0) {
        labSettings = gen("KV_ID");
        run(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(%1,1,0)").arg(labSettings));
    }
    const int dairySettings = gen("KV_ID");
    run(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(%1,%2,0)").arg(dairySettings).arg(dairy_));
    for (int art : {9, 29, 11}) {
        run(QStringLiteral("delete from KV_PUEBERN_ART where PUEBERN=%1 and ART=%2").arg(labSettings).arg(art));
        run(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(%1,%2,%3,0,0)").arg(gen("KV_ID")).arg(labSettings).arg(art));
        run(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(%1,%2,%3,%4,0)")
                .arg(gen("KV_ID")).arg(dairySettings).arg(art).arg(art == 9 ? 1 : 0));
    }
    // letters: two with a rendering, one whose rendering is gone
        for (int i = 0; i < 3; ++i)
            letters_ << letter(i == 2 ? QByteArray() : document(QStringLiteral("Brief %1 an Hof Janssen").arg(i + 1)));
    }
    QByteArray document(const QString &text)
    {
        ThvsPrint print;
        auto *t = static_cast<ThvsPrintText *>(print.Page.Content.Add(std::make_unique<ThvsPrintText>(&print.Page.Content)));
        t->Text = text;
        t->Width = 12;
        t->Height = 1;
        return hvsPrintDocument::StoreDocument(print.RenderDocument());
    }
    int letter(const QByteArray &druck)
    {
        const int id = gen("KV_BRIEF_VERSAND");
        kv::fb::Statement q(dm().db, t(),
                            QStringLiteral("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,VERSAND,NAME,DRUCK,DRUCKFORMAT,JOB) "
                                           "values(:ID,:LM,1,1,:U,1,'LT001_0012_000345',:D,1,:J)"));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.param(QStringLiteral("LM")).setInteger(lm_);
        q.param(QStringLiteral("U")).setInteger(marchResult_);
        if (druck.isEmpty())
            q.param(QStringLiteral("D")).setNull();
        else
            q.param(QStringLiteral("D")).setBytes(druck);
        q.param(QStringLiteral("J")).setInteger(job_);
        q.execute();
        return id;
    }
    void storeChoice(int lm, const QString &month)
    {
        run(QStringLiteral("update KV_NUTZER set I_LIEF_MOLK_AUSW=%1, I_LIEF_MOLK_AUSWDATUM=%2 where ID=%3")
                .arg(lm > 0 ? QString::number(lm) : QStringLiteral("null"))
                .arg(month.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + month + QLatin1Char('\''))
                .arg(user_));
        commit();
    }
    // A window of its own, shown on the membership and month (not modal).
    std::unique_ptr<TfmInfoLieferant> open(int lm, const QDate &month)
    {
        auto w = std::make_unique<TfmInfoLieferant>();
        w->Init(lm, month);
        w->show();
        infoSettle(w.get());
        return w;
    }
    // A part of the window by the name it was built with; the test stops when the window has none.
    template <class T>
    static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            throw std::runtime_error(std::string("the window shows no ") + name);
        return c;
    }
    // An action of the window by its caption; the test stops when the window has none.
    static QAction *action(QWidget *w, const QString &caption)
    {
        QAction *a = kvguitest::ActionOf(w, caption);
        if (!a)
            throw std::runtime_error("the window has no action " + caption.toStdString());
        return a;
    }
    // The rows of a grid of the window, as the grid reads them.
    static TDataSet &shown(QWidget *w, const char *grid) { return *child<kvui::TkvGrid>(w, grid)->DataSource()->DataSet(); }
    // The text of a field's edit in the header and on the pages.
    static QString edit(QWidget *w, const QString &field) { return child<QLineEdit>(w, ("ed" + field).toLatin1().constData())->text(); }
    int rows(TDataSet &ds) { return ds.Active() ? ds.RecordCount() : -1; }
    QStringList dates(TDataSet &ds, const char *field = "PDATUM")
    {
        QStringList out;
        ds.First();
        while (!ds.Eof()) {
            out << ds.FieldByName(QString::fromLatin1(field))->AsDate().toString(QStringLiteral("yyyy-MM"));
            ds.Next();
        }
        ds.First();
        return out;
    }

    int user_ = 0, job_ = 0, dairy_ = 0, lm_ = 0, lm2_ = 0, marchResult_ = 0, tour_ = 0, rating_ = 0;
    QList<int> letters_;
};

} // namespace infotest
