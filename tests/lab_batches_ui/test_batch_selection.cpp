// The laboratory-file selection on imported tanker and analyser files, driven as a user would:
// the kinds' lists and conditions, groups and merged cells after every re-sorting, the tabs, the
// deletion rule, opening a file (refused once it was taken over or closed) and picking a file for
// another window.
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "lab/batches/ui/fm_AuswLabBatch.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "platform/ui/kv_grid.h"

#include <QComboBox>
#include <QFont>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// The window settings file lives in a folder of this test process's own: the embedded and the
// server shards run side by side and would read each other's places and choices.
[[maybe_unused]] const bool kLabBatchOwnSettingsFolder = [] {
    static QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    return true;
}();

class AuswLabBatchWindow : public ToursUiDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ToursUiDb);
        // every test starts from the window's defaults
        for (const char *s : {"Auswahl Laborbatch", "TfmAuswLabBatch_1", "TfmAuswLabBatch_2", "TfmAuswLabBatch_3",
                              "TfmAuswLabBatch_4", "TfmAuswLabBatch_Grid"})
            Hvs_ini::IniFile().EraseSection(QString::fromLatin1(s));
        d_ = QDate::currentDate().addDays(-8);
        const int m = dairy(61);
        for (int l : {611, 612, 613})
            supplier(m, l);
        t1_ = importTanker(QStringLiteral("SELTW1.DAT"), {makHeader(1, 1, 1, 61, d_, QStringLiteral("0500")),
                                                         makSample(611, QStringLiteral("0510"), QStringLiteral("81000001"), 40, 1000),
                                                         makSample(612, QStringLiteral("0520"), QStringLiteral("81000002"), 40, 1000)});
        t2_ = importTanker(QStringLiteral("SELTW2.DAT"), {makHeader(2, 1, 1, 61, d_.addDays(2), QStringLiteral("0600")),
                                                         makSample(613, QStringLiteral("0610"), QStringLiteral("81000003"), 40, 1000)});
        ASSERT_EQ(t1_.size(), 1);
        ASSERT_EQ(t2_.size(), 1);
        // LAB1 serves both tours (sampled two days apart), LAB2 has no tour sample
        lab1_ = importLab(QStringLiteral("LAB1.DAT"), d_.addDays(3), {"81000001", "81000003"});
        lab2_ = importLab(QStringLiteral("LAB2.DAT"), d_.addDays(1), {"89999999"});
        ASSERT_GT(lab1_, 0);
        ASSERT_GT(lab2_, 0);
        kvWindowMessages::Register(kvWindowMessages::TEntry::Laborwerte, [this](qintptr id, qintptr mode) -> qintptr {
            opened_.append({int(id), int(mode)});
            return 1;
        });
    }
    void TearDown() override
    {
        kvWindowMessages::UnregisterAll();
        ToursUiDb::TearDown();
    }

    static QList<int> batchesShown(TfmAuswLabBatch &f)
    {
        QList<int> out;
        for (int r = 0; r < f.OwnQuery().RecordCount(); ++r)
            out << f.Grid()->Model()->RowValue(r, QStringLiteral("BATCHLAB")).toInt();
        return out;
    }
    static QList<int> groups(TfmAuswLabBatch &f)
    {
        QList<int> out;
        for (int r = 0; r < f.OwnQuery().RecordCount(); ++r)
            out << f.BatchLabW(r);
        return out;
    }
    static QString text(TfmAuswLabBatch &f, int row, const char *field)
    {
        return f.Grid()->Model()->RowDisplayText(row, QString::fromLatin1(field));
    }
    static int dayNumber(const QDate &d) { return int(kv::TDateTime::fromDate(d).value()); }

    QDate d_;
    QList<int> t1_, t2_;
    int lab1_ = 0, lab2_ = 0;
    QList<QList<int>> opened_;
};

TEST_P(AuswLabBatchWindow, ListsGroupsTabsSortsAndDeletes)
{
    TourBoxes boxes;
    TfmAuswLabBatch f(db(), false);
    f.Init(1, 0);
    f.show();
    QApplication::processEvents();
    // one row per file, examination date first
    ASSERT_EQ(batchesShown(f), (QList<int>{lab2_, lab1_}));
    EXPECT_EQ(f.cbSortierung()->currentIndex(), 1);
    EXPECT_EQ(text(f, 1, "BATCH_LABOR"), QStringLiteral("LAB1.DAT"));
    EXPECT_EQ(text(f, 1, "OHNE_TW_PROBE"), QStringLiteral("2")) << "both samples joined";
    EXPECT_EQ(text(f, 0, "OHNE_TW_PROBE"), QString()) << "none joined";
    EXPECT_EQ(text(f, 1, "BATCHLAB_AS"), QStringLiteral("zugeordnet"));
    EXPECT_EQ(text(f, 0, "BATCHLAB_AS"), QStringLiteral("offen"));
    EXPECT_EQ(text(f, 1, "UDATUM"), d_.addDays(3).toString(QStringLiteral("dd.MM.yy")));
    EXPECT_FALSE(f.Grid()->Bands()[1].Visible) << "no tanker details at display 0";
    EXPECT_FALSE(f.btnAnzeigen->isVisible());
    EXPECT_TRUE(f.pAnzeigeLaborwerte->isVisible());

    // with the tours: LAB1 once per tour, its cells merged, the tanker band beside the pinned one
    f.cbEinstAnzeige()->setCurrentIndex(1);
    ASSERT_EQ(batchesShown(f), (QList<int>{lab2_, lab1_, lab1_}));
    EXPECT_TRUE(f.Grid()->Bands()[0].Fixed);
    EXPECT_TRUE(f.Grid()->Bands()[1].Visible);
    EXPECT_EQ(groups(f), (QList<int>{1, 2, 2}));
    const int nameCol = f.Grid()->Model()->ColumnOfField(QStringLiteral("BATCH_LABOR"));
    EXPECT_EQ(f.Grid()->MergedRowSpan(1, nameCol), 2);
    EXPECT_EQ(f.Grid()->MergedRowSpan(0, nameCol), 1);
    EXPECT_EQ(text(f, 1, "BATCH_PDATUM"),
              QStringLiteral("%1 - %2").arg(d_.toString(QStringLiteral("dd.MM.yy")), d_.addDays(2).toString(QStringLiteral("dd.MM.yy"))));
    {
        // a sampling period of more than a day warns; the single-day tours do not
        const auto *model = f.Grid()->Model();
        const int period = model->ColumnOfField(QStringLiteral("BATCH_PDATUM"));
        EXPECT_TRUE(model->data(model->index(1, period), Qt::FontRole).value<QFont>().bold());
        EXPECT_FALSE(model->data(model->index(0, period), Qt::FontRole).value<QFont>().bold());
        // the name cells of neighbouring files alternate
        EXPECT_NE(model->data(model->index(0, nameCol), Qt::BackgroundRole), model->data(model->index(1, nameCol), Qt::BackgroundRole));
    }
    EXPECT_EQ(text(f, 1, "MOLKEREI_NR"), QStringLiteral("0061"));
    EXPECT_EQ(text(f, 1, "BATCH_TW"), QStringLiteral("SELTW1.DAT"));
    EXPECT_EQ(text(f, 1, "STATUS"), QStringLiteral("geändert")) << "values for one of two samples";
    EXPECT_EQ(text(f, 2, "STATUS"), QStringLiteral("Werte"));
    EXPECT_EQ(text(f, 1, "PROBEN_TW_AWERTE"), QStringLiteral("1"));
    EXPECT_EQ(text(f, 0, "STATUS"), QString());
    QApplication::processEvents(); // the grid lays out its pinned part
    tourShot(&f, QStringLiteral("fm_AuswLabBatch_Touren"));

    // re-sorting by name renumbers the groups in the new order
    f.cbSortierung()->setCurrentIndex(2);
    ASSERT_EQ(batchesShown(f), (QList<int>{lab1_, lab1_, lab2_}));
    EXPECT_EQ(groups(f), (QList<int>{1, 1, 2}));
    EXPECT_EQ((QList<int>{f.TWagenW(0), f.TWagenW(1), f.TWagenW(2)}), (QList<int>{1, 2, 3}));
    EXPECT_EQ(f.Grid()->MergedRowSpan(0, nameCol), 2);

    // the tabs; the groups follow what is shown
    struct TabCase {
        int tab;
        QList<int> shown;
    } tabs[] = {{1, {lab1_, lab1_, lab2_}}, {2, {}}, {3, {lab1_, lab1_}}, {4, {lab2_}}, {0, {lab1_, lab1_, lab2_}}};
    for (const TabCase &c : tabs) {
        SCOPED_TRACE(c.tab);
        f.Tabs()->setCurrentIndex(c.tab);
        EXPECT_EQ(batchesShown(f), c.shown);
        if (c.tab == 4) {
            EXPECT_EQ(groups(f), QList<int>{1});
        }
    }

    // tanker files without a laboratory file join at display 2
    const QList<int> t3 = importTanker(QStringLiteral("SELTW3.DAT"), {makHeader(3, 1, 1, 61, d_, QStringLiteral("0700")),
                                                                      makSample(611, QStringLiteral("0710"), QStringLiteral("81000009"), 40, 900)});
    f.cbEinstAnzeige()->setCurrentIndex(2);
    ASSERT_EQ(f.OwnQuery().RecordCount(), 4);
    EXPECT_EQ(f.Grid()->Model()->RowValue(3, QStringLiteral("TOUR")).toInt(), t3[0]);
    f.SelectRow(3);
    EXPECT_FALSE(f.btnOK()->isEnabled()) << "no laboratory file to open";
    EXPECT_FALSE(f.btnLaborBatchDel->isEnabled());
    f.cbEinstAnzeige()->setCurrentIndex(0);

    // the deletion rule: tour working mode keeps files with joined samples
    f.SelectRow(batchesShown(f).indexOf(lab1_));
    EXPECT_FALSE(f.btnLaborBatchDel->isEnabled());
    f.SelectRow(batchesShown(f).indexOf(lab2_));
    ASSERT_TRUE(f.btnLaborBatchDel->isEnabled());
    boxes.answer = QStringLiteral("Nein");
    f.btnLaborBatchDel->click();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Labordatei \"LAB2.DAT\" wirklich löschen?"));
    EXPECT_TRUE(exists("KV_BATCHLAB", lab2_));
    boxes.answer = QStringLiteral("Ja");
    f.btnLaborBatchDel->click();
    QApplication::processEvents();
    EXPECT_FALSE(exists("KV_BATCHLAB", lab2_));
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE where BATCHLAB=%1").arg(lab2_)), 0);
    EXPECT_EQ(batchesShown(f), QList<int>{lab1_});
    EXPECT_EQ(f.OwnQuery().RecNo(), 1) << "the focus on the new last row";
    f.close();
}

TEST_P(AuswLabBatchWindow, DeletionRuleOfWorkingModesPartsAndResults)
{
    // a separated part of LAB2 and a file whose sample has a result
    const int part = labfile(QStringLiteral("LAB2.DAT"), d_.addDays(1), 1, lab2_);
    batchprobe(part);
    const int done = labfile(QStringLiteral("LAB9.DAT"), d_.addDays(4));
    const int bp = batchprobe(done);
    value(probe(t1_[0], QDateTime(d_, QTime(5, 30)), true), bp);

    struct Case {
        bool labMode;
        int batch;
        bool deletable;
    } cases[] = {{false, lab1_, false}, {true, lab1_, true}, {true, lab2_, true},
                 {true, part, false},   {false, part, false}, {true, done, false}};
    TfmAuswLabBatch tourMode(db(), false), labMode(db(), true);
    for (TfmAuswLabBatch *f : {&tourMode, &labMode}) {
        f->Init(1, 0);
        f->show();
        QApplication::processEvents();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.labMode << " " << c.batch);
        TfmAuswLabBatch &f = c.labMode ? labMode : tourMode;
        const int row = batchesShown(f).indexOf(c.batch);
        ASSERT_GE(row, 0);
        f.SelectRow(row);
        EXPECT_EQ(f.btnLaborBatchDel->isEnabled(), c.deletable);
    }
    const int row = batchesShown(labMode).indexOf(part);
    EXPECT_EQ(text(labMode, row, "BATCH_LABOR"), QStringLiteral("+ LAB2.DAT"));
    tourShot(&labMode, QStringLiteral("fm_AuswLabBatch"));
}

// A file locked by a takeover is not offered for deletion, and one locked after the list was read
// is refused with the message of opening it and stays.
TEST_P(AuswLabBatchWindow, AFileLockedByATakeoverIsNotDeleted)
{
    TourBoxes boxes(QStringLiteral("Ja"));
    exec(QStringLiteral("update KV_BATCHLAB set SPERRE=1 where ID=%1").arg(lab2_));
    TfmAuswLabBatch f(db(), true);
    f.Init(1, 0);
    f.show();
    QApplication::processEvents();
    f.SelectRow(batchesShown(f).indexOf(lab2_));
    EXPECT_FALSE(f.btnLaborBatchDel->isEnabled());
    exec(QStringLiteral("update KV_BATCHLAB set SPERRE=null where ID=%1").arg(lab2_));
    f.Reload(false);
    f.SelectRow(batchesShown(f).indexOf(lab2_));
    ASSERT_TRUE(f.btnLaborBatchDel->isEnabled());
    exec(QStringLiteral("update KV_BATCHLAB set SPERRE=1 where ID=%1").arg(lab2_));
    f.btnLaborBatchDel->click();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Labordatei LAB2.DAT kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!"));
    EXPECT_TRUE(exists("KV_BATCHLAB", lab2_));
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE where BATCHLAB=%1").arg(lab2_)), 1);
    f.close();
}

TEST_P(AuswLabBatchWindow, OpensRefusesTakenOverFilesAndPicks)
{
    TourBoxes boxes;
    {
        TfmAuswLabBatch f(db(), false);
        f.Init(1, 0);
        f.show();
        QApplication::processEvents();
        f.cbSchnellansicht->setCurrentIndex(1);
        f.SelectRow(batchesShown(f).indexOf(lab1_));
        f.btnOK()->click();
        QApplication::processEvents();
        EXPECT_EQ(opened_, (QList<QList<int>>{{lab1_, 2}})) << "\"ohne Vorproben \" opens in mode 2";
        EXPECT_TRUE(f.isVisible()) << "the working list stays open";
        f.cbSchnellansicht->setCurrentIndex(2);
        f.btnOK()->click();
        EXPECT_EQ(opened_.last(), (QList<int>{lab1_, 4}));

        // taken over by another program meanwhile: refused, the list reloaded
        auto other = otherAttachment();
        {
            kv::fb::Transaction tr(*other, "test", "tr");
            kv::fb::Statement(*other, tr, QStringLiteral("update KV_BATCHLAB set SPERRE=current_connection where ID=%1").arg(lab1_)).execute();
            tr.commit();
        }
        f.SelectRow(batchesShown(f).indexOf(lab1_));
        f.btnOK()->click();
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts.last(), QStringLiteral("Labordatei LAB1.DAT kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!"));
        EXPECT_EQ(opened_.size(), 2);
        // closed meanwhile: refused the same way
        exec(QStringLiteral("update KV_BATCHLAB set STATUS=9 where ID=%1").arg(lab2_));
        f.SelectRow(batchesShown(f).indexOf(lab2_));
        f.btnOK()->click();
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts.last(), QStringLiteral("Labordatei LAB2.DAT kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!"));
        EXPECT_EQ(batchesShown(f), QList<int>{lab1_}) << "the closed file left the list";
        EXPECT_EQ(opened_.size(), 2);
        f.close();
    }
    exec(QStringLiteral("update KV_BATCHLAB set SPERRE=null, STATUS=0 where ID in (%1,%2)").arg(lab1_).arg(lab2_));

    // kind 2: the files with open samples, opened for information
    {
        TfmAuswLabBatch f(db(), false);
        f.Init(2, 0);
        f.show();
        QApplication::processEvents();
        EXPECT_EQ(batchesShown(f), QList<int>{lab2_});
        EXPECT_FALSE(f.btnLaborBatchDel->isVisible());
        EXPECT_FALSE(f.cbEinstAnzeige()->isVisible());
        EXPECT_FALSE(f.pAnzeigeLaborwerte->isVisible());
        f.SelectRow(0);
        f.btnOK()->click();
        EXPECT_EQ(opened_.last(), (QList<int>{lab2_, 1}));
    }
    // kind 4: files with open samples examined on or after the date; OK chooses
    struct PickCase {
        QDate day;
        QList<int> shown;
    } picks[] = {{QDate(), {lab2_}}, {d_, {lab2_}}, {d_.addDays(2), {}}};
    for (const PickCase &c : picks) {
        SCOPED_TRACE(c.day.toString().toStdString());
        TfmAuswLabBatch f(db(), false);
        f.Init(4, c.day.isValid() ? dayNumber(c.day) : 0);
        f.show();
        QApplication::processEvents();
        EXPECT_EQ(batchesShown(f), c.shown);
        EXPECT_TRUE(f.btnAnzeigen->isVisible());
        EXPECT_EQ(f.btnAbbrechen()->text(), QStringLiteral("Abbrechen"));
        if (c.shown.isEmpty())
            continue;
        f.SelectRow(0);
        f.btnAnzeigen->click();
        EXPECT_EQ(opened_.last(), (QList<int>{lab2_, 1})) << "\"Anzeigen\" opens for information";
        EXPECT_TRUE(f.isVisible());
        f.btnOK()->click();
        EXPECT_EQ(f.ModalResult(), mrOk);
        EXPECT_EQ(f.CurrentId(), std::optional<qint64>(lab2_));
    }
}

// The tour's last sampling time is read as a value, so the examination-date condition holds
// whatever the client's date format.
TEST_P(AuswLabBatchWindow, KindThreeFiltersAlikeUnderEveryLocale)
{
    const int empty = tour(twagen(QStringLiteral("LEER.DAT")), 9);
    const QByteArray lang = qgetenv("LANG");
    const QLocale before;
    for (const char *name : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(name);
        qputenv("LANG", name);
        std::setlocale(LC_ALL, name); // may be missing on the machine: the program's default locale still changes
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
        struct Case {
            int tour;
            QList<int> shown;
        } cases[] = {
            // LAB1 once per tour it serves; tour 1 ends on the first day, so LAB2 (examined a day
            // later) counts too; a tour without samples limits nothing
            {t2_[0], {lab1_, lab1_}},
            {t1_[0], {lab2_, lab1_, lab1_}},
            {empty, {lab2_, lab1_, lab1_}},
        };
        for (const Case &c : cases) {
            TfmAuswLabBatch f(db(), false);
            f.Init(3, c.tour);
            f.show();
            QApplication::processEvents();
            EXPECT_EQ(batchesShown(f), c.shown) << c.tour;
            EXPECT_FALSE(f.btnLaborBatchDel->isVisible());
        }
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
    qputenv("LANG", lang);
}

TEST_P(AuswLabBatchWindow, KeepsPlaceSortAndDisplayPerKind)
{
    {
        TfmAuswLabBatch f(db(), false);
        f.Init(1, 0);
        f.show();
        QApplication::processEvents();
        f.cbSortierung()->setCurrentIndex(2);
        f.cbEinstAnzeige()->setCurrentIndex(1);
        f.resize(500, 300);
        f.move(40, 90);
    }
    {
        TfmAuswLabBatch f(db(), false);
        f.Init(1, 0);
        EXPECT_EQ(f.pos(), QPoint(40, 90));
        EXPECT_EQ(f.cbSortierung()->currentIndex(), 2);
        EXPECT_EQ(f.cbEinstAnzeige()->currentIndex(), 1);
        TfmAuswLabBatch g(db(), false);
        g.Init(4, 0);
        EXPECT_NE(g.pos(), QPoint(40, 90)) << "kind 4 keeps its own place";
        EXPECT_EQ(g.cbEinstAnzeige()->currentIndex(), 0) << "the display choice is the main window's";
    }
}

INSTANTIATE_TEST_SUITE_P(Embedded, AuswLabBatchWindow, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, AuswLabBatchWindow, ::testing::Values(FbMode::Server), fbModeName);

} // namespace
