// The sample grids' road: the tour list filtered by its tabs with a tour picked by keys and by a
// double click; the tour editor moved through by keys, an inhibitor result from the tool bar's
// menu, a mark from the grid's context menu, its tabs and boxes, saved by its button and closed
// with changes answered by keys; the laboratory-file list and its editor; the additional-analysis
// import from its typed folder to its print page.
#include "walk_look.h"

#include "database/product/kvConstPWert.h"
#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "lab/files/dm_Labordaten.h"
#include "lab/files/dm_Tankwagen.h"
#include "lab_files/files_db.h"
#include "platform/core/kv_ansi.h"
#include "platform/ui/kv_grid.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace walk;
using kvWindowMessages::TEntry;

namespace {

class SampleWalk : public WalkTest {
protected:
    int gen() { return scalar(QStringLiteral("select gen_id(KV_ID,1) from RDB$DATABASE")).toInt(); }
    int dairy(int nr)
    {
        const int id = gen();
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'Molkerei %2',0)").arg(id).arg(nr));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2020-01-01',0)").arg(id).arg(nr));
        return id;
    }
    void supplier(int dairyId, int lnr)
    {
        const int id = gen();
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'Hof %2',0)").arg(id).arg(lnr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2020-01-01',%2,0)").arg(id).arg(dairyId));
        const int lm = scalar(QStringLiteral("select gen_id(KV_LIEF_MOLK,1) from RDB$DATABASE")).toInt();
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,%2,%3,%4,'2020-01-01',1,0)")
                 .arg(lm).arg(dairyId).arg(id).arg(lnr));
    }
    // A tanker file as the tanker import leaves it; its tours.
    QList<int> tanker(const QString &name, const QStringList &lines)
    {
        QByteArray b;
        for (const QString &l : lines)
            b += kv::toAnsi(l) + "\r\n";
        QFile f(QDir(dir_.path()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        f.close();
        TdmTankwagen m(other_->db, 1, dir_.path() + QStringLiteral("/archiv"));
        EXPECT_TRUE(m.ImportFile(0, name, dir_.path())) << m.ErrorText().toStdString();
        QList<int> tours;
        for (const QString &t : m.ImportedTours())
            tours << t.toInt();
        return tours;
    }
    // An analyser file with fat 4,1 and protein 3,4 per barcode (8 digits), as the analyser
    // import leaves it; its laboratory file.
    int analyser(const QString &name, const QDate &udatum, const QList<QByteArray> &barcodes)
    {
        for (const QString &sql : kvtest::analyserSetupSql())
            exec(sql);
        QByteArray file = kvtest::labHeader1(QByteArray(), udatum.toString(QStringLiteral("ddMMyy")).toLatin1());
        int pnr = 0;
        for (const QByteArray &bc : barcodes) {
            int s = 0;
            for (int i = 0; i < 8; i += 2)
                s += bc.mid(i, 2).toInt();
            file += kvtest::labRec("#F3", QByteArray::number(++pnr)) + kvtest::labRec("#69", bc + QByteArray::number(s % 100).rightJustified(2, '0')) +
                    kvtest::labRec("#01", "4,1") + kvtest::labRec("#02", "3,4");
        }
        QFile f(QDir(dir_.path()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        TdmLabordaten m(other_->db, 1, dir_.path() + QStringLiteral("/archiv"));
        m.SetProgress(nullptr);
        EXPECT_TRUE(m.ImportFile(dir_.path(), 2, name)) << m.ErrorText().toStdString();
        return scalar(QStringLiteral("select max(ID) from KV_BATCHLAB where BATCH_LABOR='%1'").arg(name)).toInt();
    }
    // Dairy 77 with suppliers 701 to 703: tour 4 of three samples and tour 6 of one on
    // 10 March, tour 5 of an unknown dairy, all new.
    void tours()
    {
        const QDate d(2026, 3, 10);
        const int m = dairy(77);
        for (int l : {701, 702, 703})
            supplier(m, l);
        tour4_ = tanker(QStringLiteral("TW0310.DAT"), {kvtest::makHeader(4, 1, 1, 77, d, QStringLiteral("0500")),
                                                       kvtest::makSample(701, QStringLiteral("0510"), QStringLiteral("77000001"), 40, 1000),
                                                       kvtest::makSample(702, QStringLiteral("0520"), QStringLiteral("77000002"), 40, 1200),
                                                       kvtest::makSample(703, QStringLiteral("0530"), QStringLiteral("77000003"), 40, 800),
                                                       kvtest::makHeader(6, 1, 1, 77, d, QStringLiteral("0900")),
                                                       kvtest::makSample(701, QStringLiteral("0910"), QStringLiteral("77000004"), 40, 500)})
                     .value(0);
        tour5_ = tanker(QStringLiteral("TW0311.DAT"), {kvtest::makHeader(5, 2, 2, 99, d, QStringLiteral("0600")),
                                                       kvtest::makSample(990, QStringLiteral("0610"), QStringLiteral("99000001"), 40, 700)})
                     .value(0);
    }
    int sampleOf(const char *barcode)
    {
        return scalar(QStringLiteral("select P.ID from KV_PROBE P join KV_BARCODE B on B.ID=P.BARCODE where B.NUMMER='%1'")
                          .arg(QLatin1String(barcode))).toInt();
    }
    QVariant stored(int probe, int kind, const char *column)
    {
        return scalar(QStringLiteral("select %1 from KV_PROBE_AWERTE where PROBE=%2 and ART=%3").arg(QLatin1String(column)).arg(probe).arg(kind));
    }

    QTemporaryDir dir_;
    int tour4_ = 0, tour5_ = 0;
};

// ---- what the walks look at, on the window thread ------------------------------------------

// The shown grid of the window (by object name).
kvui::TkvGrid *gridOf(QWidget *window, const char *name)
{
    auto *g = window ? window->findChild<kvui::TkvGrid *>(QString::fromLatin1(name)) : nullptr;
    return g && g->isVisible() ? g : nullptr;
}

// The column of the field, -1 when the grid has none.
int columnOf(kvui::TkvGrid *g, const QString &field) { return g ? g->Model()->ColumnOfField(field) : -1; }

// Where the grid shows the cell of the dataset row and field on screen; empty when it is hidden
// or scrolled away.
QRect gridCell(kvui::TkvGrid *g, int row, const QString &field)
{
    const int c = columnOf(g, field);
    if (c < 0 || row < 0)
        return {};
    const QModelIndex i = g->IndexOf(row, c);
    for (QTableView *v : {g->FixedView(), g->View()}) {
        if (!v->isVisible() || v->isColumnHidden(c))
            continue;
        const QRect r = v->visualRect(i).intersected(v->viewport()->rect());
        if (r.width() > 4 && r.height() > 4)
            return GlobalRect(v->viewport(), r);
    }
    return {};
}

// Scrolls the grid's cell into sight first, as a person uses the scroll bar, then its rectangle.
QRect cellInSight(kvui::TkvGrid *g, int row, const QString &field)
{
    const int c = columnOf(g, field);
    if (c < 0 || row < 0)
        return {};
    if (gridCell(g, row, field).isEmpty())
        g->View()->scrollTo(g->IndexOf(row, c));
    return gridCell(g, row, field);
}

// The text the grid shows in the cell of the dataset row and field.
QString gridText(kvui::TkvGrid *g, int row, const QString &field)
{
    const int c = columnOf(g, field);
    return c < 0 || row < 0 ? QStringLiteral("<no column>") : g->IndexOf(row, c).data().toString().trimmed();
}

// The dataset row whose cell of the field shows the text; -1 when none.
int rowShowing(kvui::TkvGrid *g, const QString &field, const QString &text)
{
    const int c = columnOf(g, field);
    if (c < 0)
        return -1;
    for (int r = 0; r < g->Model()->rowCount(); ++r)
        if (g->IndexOf(r, c).data().toString().trimmed() == text)
            return r;
    return -1;
}

// The texts the grid shows in the field's column, top to bottom.
QStringList columnTexts(kvui::TkvGrid *g, const QString &field)
{
    QStringList out;
    const int c = columnOf(g, field);
    for (int r = 0; g && c >= 0 && r < g->Model()->rowCount(); ++r)
        out << g->IndexOf(r, c).data().toString().trimmed();
    return out;
}

// The field of the cell with the cursor in the grid, and its dataset row.
QString focusedField(kvui::TkvGrid *g)
{
    for (QTableView *v : {g->View(), g->FixedView()})
        if (v->hasFocus() && v->currentIndex().isValid())
            return g->Model()->Columns().value(v->currentIndex().column()).FieldName.toUpper();
    return QStringLiteral("<no cell has the cursor>");
}
int focusedRow(kvui::TkvGrid *g)
{
    for (QTableView *v : {g->View(), g->FixedView()})
        if (v->hasFocus() && v->currentIndex().isValid())
            return g->GroupModel()->SourceRow(v->currentIndex().row());
    return -1;
}

// The shown check box of the window with the caption.
QCheckBox *checkBoxOf(QWidget *window, const QString &caption)
{
    for (QCheckBox *b : window->findChildren<QCheckBox *>())
        if (b->isVisible() && plain(b->text()) == caption)
            return b;
    return nullptr;
}

QString focusText()
{
    QWidget *f = QApplication::focusWidget();
    if (auto *b = qobject_cast<QAbstractButton *>(f))
        return plain(b->text());
    return f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("<no focus>");
}

// The window's header edit (by object name) as shown.
QString headerText(QWidget *window, const char *name)
{
    auto *e = window ? window->findChild<QLineEdit *>(QString::fromLatin1(name)) : nullptr;
    return e ? e->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

bool gone(const QPointer<QWidget> &w) { return w.isNull() || !w->isVisible(); }

// The entry of the open list whose text starts with the text.
QRect listEntry(const QString &start)
{
    return OpenListCell([&start](const QString &s) { return s.startsWith(start); }, 0);
}

// The mark dialog: the reason picked from its drop-down list by the mouse, then OK.
void chooseReason(Walker &w, const QString &reason)
{
    const QPointer<QWidget> dlg = w.WaitForWindow<QWidget>(QStringLiteral("Bearbeitungskennzeichen setzen"));
    ASSERT_FALSE(dlg.isNull()) << "the mark dialog";
    w.Settle(60);
    EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Bearbeitungsgrund"));
    // the arrow at the box's right end
    ASSERT_TRUE(w.Click([dlg] {
        QWidget *box = FieldOf(dlg, QStringLiteral("Bearbeitungsgrund"));
        if (!box)
            return QRect();
        const QRect r = ScreenRect(box);
        return QRect(r.right() - 12, r.top() + 2, 8, r.height() - 4);
    })) << "the arrow of Bearbeitungsgrund";
    const bool listed = w.WaitUntil([reason] { return !listEntry(reason).isEmpty(); }, 2000);
    w.Shot(QStringLiteral("samples_mark_reasons"));
    ASSERT_TRUE(listed) << "the reasons are listed: " << w.Gui([] {
        QStringList out;
        QAbstractItemView *v = OpenList();
        for (int r = 0; v && r < v->model()->rowCount(); ++r)
            out << v->model()->index(r, 0).data().toString();
        return out.join(QStringLiteral(" | ")).toStdString();
    });
    // a release within a double click's time of the opening click is the opening click's own
    std::this_thread::sleep_for(std::chrono::milliseconds(w.Gui([] { return QApplication::doubleClickInterval(); }) + 50));
    ASSERT_TRUE(w.Click([reason] { return listEntry(reason); }));
    w.Settle(60);
    // the choice moves on as Return does: to OK, the default button, which takes it
    EXPECT_TRUE(w.WaitUntil([dlg] { return gone(dlg); }, 2000)) << "the chosen reason closes the mark dialog";
    if (!w.Gui([dlg] { return gone(dlg); })) {
        w.Shot(QStringLiteral("samples_mark_dialog_open"));
        ASSERT_TRUE(w.Click([dlg] { return dlg ? ButtonRect(dlg, QStringLiteral("OK")) : QRect(); })) << "OK of the mark dialog";
    }
}

// ---- the walks -------------------------------------------------------------------------------

TEST_P(SampleWalk, TheTourListFiltersByItsTabsAndOpensTheTourPickedByKeysOrADoubleClick)
{
    tours();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::AuswTour, 1, 0); });
        const QPointer<QWidget> list = w.WaitForWindow<QWidget>(QStringLiteral("Tour auswählen"));
        ASSERT_FALSE(list.isNull()) << "the tour list opens";
        const auto grid = [list] { return gridOf(list, "vTWagen"); };
        ASSERT_TRUE(w.WaitUntil([grid] { return grid() && grid()->Model()->rowCount() == 3; }, 3000))
            << w.Gui([grid] { return columnTexts(grid(), QStringLiteral("TOUR_NR")).join(u',').toStdString(); });
        w.Shot(QStringLiteral("samples_tour_list"));

        // the unknown dairy's tab shows its one tour, "Alle" every tour again
        ASSERT_TRUE(ClickTab(w, list, QStringLiteral("ohne Molkerei-Nr."))) << "the tab ohne Molkerei-Nr.";
        w.Shot(QStringLiteral("samples_tour_list_unknown_dairy"));
        EXPECT_EQ(w.Gui([grid] { return columnTexts(grid(), QStringLiteral("TOUR_NR")); }), QStringList{QStringLiteral("5")});
        ASSERT_TRUE(ClickTab(w, list, QStringLiteral("Alle")));
        EXPECT_EQ(w.Gui([grid] { return columnTexts(grid(), QStringLiteral("TOUR_NR")).size(); }), 3);

        // by keys: a click on the first row, down to tour 6, Return
        ASSERT_TRUE(w.Click([grid] { return gridCell(grid(), 0, QStringLiteral("TOUR_NR")); }));
        for (int i = 0; i < 4 && w.Gui([grid] { return gridText(grid(), focusedRow(grid()), QStringLiteral("TOUR_NR")); }) != QLatin1String("6"); ++i)
            w.Key(Qt::Key_Down);
        ASSERT_EQ(w.Gui([grid] { return gridText(grid(), focusedRow(grid()), QStringLiteral("TOUR_NR")); }), QStringLiteral("6"))
            << "the arrows reach tour 6";
        w.Return();
        QPointer<QWidget> ed = w.WaitForWindow<QWidget>();
        ASSERT_TRUE(w.WaitUntil([&ed] {
            ed = QApplication::activeWindow();
            return ed && ed->windowTitle().startsWith(QStringLiteral("Tour bearbeiten"));
        }, 5000)) << "Return opens the tour editor";
        w.Settle(100);
        w.Shot(QStringLiteral("samples_tour_editor_by_keys"));
        EXPECT_EQ(w.Gui([ed] { return headerText(ed, "edTOUR_NR"); }), QStringLiteral("6"));
        EXPECT_EQ(w.Gui([ed] { return gridOf(ed, "vTour")->Model()->rowCount(); }), 1);
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abbrechen")); })) << "Abbrechen of the editor";
        ASSERT_TRUE(w.WaitUntil([list] { return QApplication::activeWindow() == list; }, 3000)) << "back in the list";

        // by the mouse: a double click on tour 4
        ASSERT_TRUE(w.Click([grid] { return gridCell(grid(), rowShowing(grid(), QStringLiteral("TOUR_NR"), QStringLiteral("4")), QStringLiteral("TOUR_NR")); },
                            true));
        ASSERT_TRUE(w.WaitUntil([&ed] {
            ed = QApplication::activeWindow();
            return ed && ed->windowTitle().startsWith(QStringLiteral("Tour bearbeiten"));
        }, 5000)) << "a double click opens the tour editor";
        w.Settle(100);
        EXPECT_EQ(w.Gui([ed] { return headerText(ed, "edTOUR_NR"); }), QStringLiteral("4"));
        EXPECT_EQ(w.Gui([ed] { return gridOf(ed, "vTour")->Model()->rowCount(); }), 3);
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abbrechen")); }));
        ASSERT_TRUE(w.WaitUntil([list] { return QApplication::activeWindow() == list; }, 3000));
        ASSERT_TRUE(w.Click([list] { return ButtonRect(list, QStringLiteral("Ende")); })) << "Ende of the list";
        EXPECT_TRUE(w.WaitUntil([list] { return gone(list); }, 2000));
    });
}

TEST_P(SampleWalk, TheTourEditorTakesMarksAndResultsByClicksAndKeysAndSavesThem)
{
    Reorganise();
    tours();
    ASSERT_GT(analyser(QStringLiteral("LAB0311.DAT"), QDate(2026, 3, 11), {"77000001", "77000002", "77000003"}), 0);
    const int s1 = sampleOf("77000001"), s2 = sampleOf("77000002"), s3 = sampleOf("77000003");
    const int hemm = kvConstPWert::PWertByName(QStringLiteral("HEMM"), -1);
    ASSERT_GT(hemm, 0);
    Run([&](Walker &w) {
        w.Post([this] { kvWindowMessages::Call(TEntry::TourBearb, tour4_, 0); });
        QPointer<QWidget> ed;
        ASSERT_TRUE(w.WaitUntil([&ed] {
            ed = QApplication::activeWindow();
            return ed && ed->windowTitle().startsWith(QStringLiteral("Tour bearbeiten"));
        }, 5000)) << "the tour editor opens";
        const auto grid = [ed] { return gridOf(ed, "vTour"); };
        ASSERT_TRUE(w.WaitUntil([grid] { return grid() && grid()->Model()->rowCount() == 3; }, 3000));
        w.Settle(100);
        w.Shot(QStringLiteral("samples_tour_editor"));
        const auto rowOfSupplier = [grid](int lnr) {
            return rowShowing(grid(), QStringLiteral("LIEFERANT"), QString::number(lnr));
        };

        // the cursor is in the grid on the first row: a key typed lands there, not in the header's dairy
        EXPECT_EQ(w.Gui([grid] { return focusedRow(grid()); }), 0)
            << "the cursor is in " << w.Gui([] { return FocusCaption(); }).toStdString();
        // the germ layout, then by keys from the first row down and right to the inhibitor
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Keime"))) << "the layout tab Keime";
        const int second = w.Gui([&] { return rowOfSupplier(702); });
        ASSERT_GE(second, 0) << w.Gui([grid] { return columnTexts(grid(), QStringLiteral("LIEFERANT")).join(u',').toStdString(); });
        ASSERT_EQ(w.Gui([&] { return rowOfSupplier(701); }), 0);
        w.Key(Qt::Key_Down);
        for (int i = 0; i < 40 && w.Gui([grid] { return focusedField(grid()); }) != QLatin1String("HEMM"); ++i)
            w.Key(Qt::Key_Right);
        ASSERT_EQ(w.Gui([grid] { return focusedField(grid()); }), QStringLiteral("HEMM")) << "the arrows reach Hemm.";
        EXPECT_EQ(w.Gui([grid] { return focusedRow(grid()); }), second) << "Down moved to the second row";
        w.Shot(QStringLiteral("samples_tour_editor_hemm_focused"));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Hemmstoff")); })) << "the tool button Hemmstoff";
        ASSERT_TRUE(w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("positiv")).isEmpty(); }, 2000)) << "its menu";
        w.Shot(QStringLiteral("samples_tour_editor_hemm_menu"));
        EXPECT_TRUE(w.Gui([] { return FrameInsideScreen(QApplication::activePopupWidget()); })) << "the menu lies inside the screen";
        ASSERT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("positiv")); }));
        w.Settle(60);
        EXPECT_FALSE(w.Gui([grid, second] { return gridText(grid(), second, QStringLiteral("HEMM")); }).isEmpty())
            << "the result is shown";
        EXPECT_TRUE(w.Gui([ed] { return !ButtonRect(ed, QStringLiteral("Speichern")).isEmpty(); })) << "Speichern is offered";

        // the contents layout, the third row's fat marked a special sample from the context menu
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Inh."))) << "the layout tab Inh.";
        const int third = w.Gui([&] { return rowOfSupplier(703); });
        ASSERT_TRUE(w.Click([&] { return cellInSight(grid(), third, QStringLiteral("FETT")); })) << "the third fat cell";
        w.ContextClickAt(w.Gui([&] { return gridCell(grid(), third, QStringLiteral("FETT")); }).center());
        const bool menu = w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("Sonderprobe")).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("samples_tour_editor_context_menu"));
        ASSERT_TRUE(menu) << "the context menu offers Sonderprobe";
        ASSERT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("Sonderprobe")); }));
        chooseReason(w, QStringLiteral("T - Tour getauscht"));
        ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed; }, 2000));
        // the mark and the reason as their keys' short names: "6" Sonderprobe, "T" Tour getauscht
        EXPECT_EQ(w.Gui([grid, third] { return gridText(grid(), third, QStringLiteral("FETT_BKZ")); }), QStringLiteral("6"));
        EXPECT_EQ(w.Gui([grid, third] { return gridText(grid(), third, QStringLiteral("FETT_BGR")); }), QStringLiteral("T"));

        // the boxes (ticked as the user left them last time): each click turns one over, up to shown
        for (const QString &box : {QStringLiteral("letzter U-Wert"), QStringLiteral("Lieferanten Mehrfachproben")}) {
            for (int i = 0; i < 2 && !w.Gui([ed, box] { return checkBoxOf(ed, box)->isChecked(); }); ++i) {
                const bool before = w.Gui([ed, box] { return checkBoxOf(ed, box)->isChecked(); });
                ASSERT_TRUE(w.Click([ed, box] {
                    // its little box at the left
                    QCheckBox *b = checkBoxOf(ed, box);
                    return b ? QRect(ScreenRect(b).left() + 2, ScreenRect(b).center().y() - 4, 10, 8) : QRect();
                })) << box.toStdString();
                EXPECT_NE(w.Gui([ed, box] { return checkBoxOf(ed, box)->isChecked(); }), before) << box.toStdString() << " turns over";
            }
        }
        w.Shot(QStringLiteral("samples_tour_editor_boxes"));
        EXPECT_TRUE(w.Gui([ed] { return checkBoxOf(ed, QStringLiteral("letzter U-Wert"))->isChecked(); }));
        EXPECT_TRUE(w.Gui([ed] {
            QWidget *p = ed->findChild<QWidget *>(QStringLiteral("pMProbe"));
            return p && p->isVisible() && p->height() > 20;
        })) << "the multiple samples are shown";
        EXPECT_TRUE(w.Gui([grid] {
            const int c = columnOf(grid(), QStringLiteral("VFETT"));
            return c >= 0 && !grid()->View()->isColumnHidden(c);
        })) << "the last values are shown";
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Fehler")));
        w.Shot(QStringLiteral("samples_tour_editor_fehler"));
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Tour")));
        EXPECT_EQ(w.Gui([grid] { return grid()->Model()->rowCount(); }), 3);

        // "Speichern" writes and closes
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Speichern")); })) << "Speichern";
        EXPECT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 5000)) << "the editor closes";
    });
    EXPECT_EQ(stored(s2, hemm, "WERT").toInt(), 1) << "the inhibitor result is stored";
    EXPECT_EQ(stored(s3, 1, "BKZ").toInt(), 7) << "the special-sample mark is stored";
    EXPECT_EQ(stored(s3, 1, "BGR").toInt(), 3) << "with its reason";
    EXPECT_NE(stored(s1, 1, "BKZ").toInt(), 7) << "the other rows keep theirs";
    EXPECT_EQ(count(QStringLiteral("select STATUS from KV_TOUR where ID=%1").arg(tour4_)), 1) << "the tour is changed";

    // again: a result from the context menu's inhibitor menu, then "Abbrechen"; the question is
    // answered by keys, first keeping the window, then throwing the change away
    Run([&](Walker &w) {
        w.Post([this] { kvWindowMessages::Call(TEntry::TourBearb, tour4_, 0); });
        QPointer<QWidget> ed;
        ASSERT_TRUE(w.WaitUntil([&ed] {
            ed = QApplication::activeWindow();
            return ed && ed->windowTitle().startsWith(QStringLiteral("Tour bearbeiten"));
        }, 5000));
        const auto grid = [ed] { return gridOf(ed, "vTour"); };
        ASSERT_TRUE(w.WaitUntil([grid] { return grid() && grid()->Model()->rowCount() == 3; }, 3000));
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Keime")));
        const int first = w.Gui([grid] { return rowShowing(grid(), QStringLiteral("LIEFERANT"), QStringLiteral("701")); });
        ASSERT_TRUE(w.Click([&] { return cellInSight(grid(), first, QStringLiteral("HEMM")); }));
        w.ContextClickAt(w.Gui([&] { return gridCell(grid(), first, QStringLiteral("HEMM")); }).center());
        ASSERT_TRUE(w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("Hemmstoff")).isEmpty(); }, 2000)) << "the context menu";
        ASSERT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("Hemmstoff")); }));
        const bool sub = w.WaitUntil([] { return !MenuEntryRect(QStringLiteral("negativ")).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("samples_tour_editor_hemm_submenu"));
        ASSERT_TRUE(sub) << "the inhibitor's menu";
        EXPECT_TRUE(w.Gui([] { return FrameInsideScreen(QApplication::activePopupWidget()); })) << "the menu lies inside the screen";
        ASSERT_TRUE(w.Click([] { return MenuEntryRect(QStringLiteral("negativ")); }));
        w.Settle(60);
        ASSERT_TRUE(w.Gui([ed] { return !ButtonRect(ed, QStringLiteral("Speichern")).isEmpty(); })) << "a change to save";

        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abbrechen")); }));
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "the close question";
        w.Settle(60);
        w.Shot(QStringLiteral("samples_tour_editor_close_question"));
        EXPECT_TRUE(w.Gui([] { return ShownBox()->text(); }).contains(QStringLiteral("Änderungen verwerfen")));
        EXPECT_EQ(w.Gui([] { return focusText(); }), QStringLiteral("Nein")) << "the cursor is on Nein";
        w.Return();
        ASSERT_TRUE(w.WaitUntil([ed] { return ShownBox() == nullptr && QApplication::activeWindow() == ed; }, 2000))
            << "Nein keeps the editor";
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Abbrechen")); }));
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000));
        for (int i = 0; i < 3 && w.Gui([] { return focusText(); }) != QLatin1String("Ja"); ++i)
            w.Tab();
        ASSERT_EQ(w.Gui([] { return focusText(); }), QStringLiteral("Ja")) << "Tab reaches Ja";
        w.Return();
        EXPECT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 3000)) << "Ja closes the editor";
    });
    EXPECT_EQ(stored(s1, hemm, "WERT"), QVariant()) << "the change thrown away is not stored";
    EXPECT_EQ(stored(s2, hemm, "WERT").toInt(), 1);
}

TEST_P(SampleWalk, TheLaboratoryFileListOpensItsEditorWhoseMarkIsSaved)
{
    Reorganise();
    tours();
    const int lab = analyser(QStringLiteral("LAB0311.DAT"), QDate(2026, 3, 11), {"77000001", "77000002", "77000003", "77999999"});
    ASSERT_GT(lab, 0);
    const int s2 = sampleOf("77000002");
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::AuswLabBatch, 1, 0); });
        const QPointer<QWidget> list = w.WaitForWindow<QWidget>(QStringLiteral("Labordatei auswählen"));
        ASSERT_FALSE(list.isNull()) << "the laboratory-file list opens";
        const auto grid = [list] { return gridOf(list, "vLabBatch"); };
        ASSERT_TRUE(w.WaitUntil([grid] { return grid() && rowShowing(grid(), QStringLiteral("BATCH_LABOR"), QStringLiteral("LAB0311.DAT")) >= 0; }, 3000));
        w.Settle(60);
        w.Shot(QStringLiteral("samples_lab_list"));
        ASSERT_TRUE(w.Click([grid] { return gridCell(grid(), rowShowing(grid(), QStringLiteral("BATCH_LABOR"), QStringLiteral("LAB0311.DAT")), QStringLiteral("BATCH_LABOR")); },
                            true)) << "a double click on the file";
        QPointer<QWidget> ed;
        ASSERT_TRUE(w.WaitUntil([&ed] {
            ed = QApplication::activeWindow();
            return ed && ed->windowTitle().startsWith(QStringLiteral("Labordatei bearbeiten"));
        }, 5000)) << "the laboratory-values editor opens";
        const auto egrid = [ed] { return gridOf(ed, "vLaborwerte") ? gridOf(ed, "vLaborwerte") : ed->findChild<kvui::TkvGrid *>(); };
        ASSERT_TRUE(w.WaitUntil([egrid] { return egrid() && egrid()->Model()->rowCount() == 4; }, 3000));
        w.Settle(100);
        w.Shot(QStringLiteral("samples_lab_editor"));
        EXPECT_EQ(w.Gui([egrid] { return focusedRow(egrid()); }), 0)
            << "the cursor is in " << w.Gui([] { return FocusCaption(); }).toStdString();

        // the second barcode's fat cancelled from the tool bar
        const int row = w.Gui([egrid] { return rowShowing(egrid(), QStringLiteral("BARCODE"), QStringLiteral("77000002")); });
        ASSERT_GE(row, 0) << w.Gui([egrid] { return columnTexts(egrid(), QStringLiteral("BARCODE")).join(u',').toStdString(); });
        ASSERT_TRUE(w.Click([&] { return cellInSight(egrid(), row, QStringLiteral("FETT")); })) << "the fat cell";
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Stornieren")); })) << "the tool button Stornieren";
        chooseReason(w, QStringLiteral("L - leere Flasche"));
        ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed; }, 2000));
        // the mark and the reason as the mark dialog named them: "5" storniert, "L" leere Flasche
        EXPECT_EQ(w.Gui([&] { return gridText(egrid(), row, QStringLiteral("FETT_BKZ")); }), QStringLiteral("5"));
        EXPECT_EQ(w.Gui([&] { return gridText(egrid(), row, QStringLiteral("FETT_BGR")); }), QStringLiteral("L"));
        w.Shot(QStringLiteral("samples_lab_editor_marked"));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Speichern")); })) << "Speichern";
        EXPECT_TRUE(w.WaitUntil([ed] { return gone(ed); }, 5000)) << "the editor closes";
        ASSERT_TRUE(w.WaitUntil([list] { return QApplication::activeWindow() == list; }, 3000)) << "back in the list";
        ASSERT_TRUE(w.Click([list] { return ButtonRect(list, QStringLiteral("Ende")); }));
        EXPECT_TRUE(w.WaitUntil([list] { return gone(list); }, 2000));
    });
    EXPECT_EQ(stored(s2, 1, "BKZ").toInt(), 6) << "the cancellation is stored";
    EXPECT_EQ(stored(s2, 1, "BGR").toInt(), 7) << "with its reason";
    EXPECT_NE(stored(sampleOf("77000001"), 1, "BKZ").toInt(), 6);
}

// An urea file as the autoanalyzer gives it back: its header, then a line per (barcode, "ddMMyy", value).
void writeUreaFile(const QString &path, const std::vector<std::tuple<int, const char *, int>> &values)
{
    QByteArray b = QByteArray("0123KASS.-NR.").leftJustified(124, ' ') + "\r\n";
    for (const auto &[barcode, date, value] : values)
        b += QByteArray("20001").leftJustified(11, ' ') + QByteArray(date).leftJustified(27, ' ') + QByteArray("001").leftJustified(16, ' ') +
             QByteArray::number(barcode) + QByteArray("B1").leftJustified(43, ' ') + QByteArray::number(value).leftJustified(19, ' ') + "\r\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

TEST_P(SampleWalk, TheAdditionalAnalysisImportRunsFromItsTypedFolderToItsPrintPage)
{
    // a dairy's autoanalyzer supplier with a March result of barcode 40009030
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3003,'Molkerei 3','Meierei Nord','Husum',0)"));
    exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3003,3,1,'2020-01-01',0)"));
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(4003,'Hof 3','Hof Ahrens','Bredstedt',0)"));
    exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,AUTOANALYZER,JOB) values(4003,'2020-01-01',3003,1,0)"));
    exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(5003,3003,4003,103,'2020-01-01',1,0)"));
    exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(9030,'40009030',0)"));
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,JOB) values(9030,5003,'2024-03-10 06:30',9030,1,1,1200,0)"));
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(90301,9030,'2024-03-11',1,4.0,1,1,0)"));
    dm_->AutoAnalyzer = true;
    // the folder the window remembers is another one: the person types the right one
    QTemporaryDir other;
    kvTools::SetVerzeichnis(1, 19, other.path());
    const QString folder = dir_.path();
    // the second line's barcode has no sample
    writeUreaFile(QDir(folder).filePath(QStringLiteral("3_M.ar0")), {{40009030, "100324", 250}, {40009039, "100324", 300}});
    writeUreaFile(QDir(folder).filePath(QStringLiteral("4_M.ar0")), {{40009031, "100324", 260}});

    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Zusatzanalyse, 0, 0); });
        const QPointer<QWidget> z = w.WaitForWindow<QWidget>(QStringLiteral("Import Zusatzanalysedatei"));
        ASSERT_FALSE(z.isNull()) << "the import opens";
        w.Settle(100);
        // the folder typed where the cursor is, Tab to urea, ticked with the space bar
        ASSERT_TRUE(w.Click([z] {
            QWidget *e = FieldOf(z, QStringLiteral("Verzeichnis"));
            return e ? ScreenRect(e) : QRect();
        })) << "the field Verzeichnis";
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(folder);
        EXPECT_EQ(w.Gui([z] { return ShownText(FieldOf(z, QStringLiteral("Verzeichnis"))); }), folder);
        const auto urea = [] { return focusText() == QLatin1String("Harnstoff (Autoanalyzer)"); };
        QStringList passed;
        for (int i = 0; i < 4 && !w.Gui(urea); ++i) {
            w.Tab();
            passed << w.Gui([] { return focusText(); });
        }
        w.Shot(QStringLiteral("samples_zusatz_tab"));
        ASSERT_TRUE(w.Gui(urea)) << "Tab reaches the urea box: " << passed.join(QStringLiteral(" -> ")).toStdString();
        EXPECT_EQ(passed.join(QStringLiteral(" -> ")), QStringLiteral("... -> Harnstoff (Autoanalyzer)"))
            << "the folder's chooser follows the folder";
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        w.Shot(QStringLiteral("samples_zusatz_auswahl"));
        const auto files = [z] {
            auto *l = z->findChild<QListWidget *>();
            return l && l->isVisible() ? l : nullptr;
        };
        // Return on the box just ticked presses "Weiter >", the window's default button
        w.Return();
        w.Settle(60);
        ASSERT_TRUE(w.WaitUntil([files] { return files() && files()->count() == 2; }, 3000))
            << "Return moves on to the files of the typed folder";
        w.Settle(60);
        w.Shot(QStringLiteral("samples_zusatz_dateien"));
        // the second file unticked by a click on its box
        const auto itemBox = [files](const QString &name) {
            QListWidget *l = files();
            for (int i = 0; l && i < l->count(); ++i)
                if (l->item(i)->text().contains(name)) {
                    const QRect r = l->visualItemRect(l->item(i));
                    // the box is at the row's start
                    return GlobalRect(l->viewport(), QRect(r.left() + 2, r.top(), r.height() - 2, r.height()));
                }
            return QRect();
        };
        const auto ticked = [files](const QString &name) {
            QListWidget *l = files();
            for (int i = 0; l && i < l->count(); ++i)
                if (l->item(i)->text().contains(name))
                    return l->item(i)->checkState() == Qt::Checked;
            return false;
        };
        EXPECT_TRUE(w.Gui([&] { return ticked(QStringLiteral("3_M.ar0")) && ticked(QStringLiteral("4_M.ar0")); })) << "every file is ticked";
        ASSERT_TRUE(w.Click([&] { return itemBox(QStringLiteral("4_M.ar0")); }));
        EXPECT_FALSE(w.Gui([&] { return ticked(QStringLiteral("4_M.ar0")); })) << "a click on its box unticks the file";
        EXPECT_TRUE(w.Gui([&] { return ticked(QStringLiteral("3_M.ar0")); }));
        ASSERT_TRUE(w.Click([z] { return ButtonRect(z, QStringLiteral("Weiter >")); })) << "Weiter >";
        // the error page names the line not taken over
        const bool errors = w.WaitUntil([z] {
            for (QPlainTextEdit *e : z->findChildren<QPlainTextEdit *>())
                if (e->isVisible() && !e->toPlainText().isEmpty())
                    return true;
            return false;
        }, 5000);
        w.Settle(60);
        w.Shot(QStringLiteral("samples_zusatz_fehler"));
        ASSERT_TRUE(errors) << "the error page";
        EXPECT_TRUE(w.Gui([z] {
            for (QPlainTextEdit *e : z->findChildren<QPlainTextEdit *>())
                if (e->isVisible())
                    return e->toPlainText();
            return QString();
        }).contains(QStringLiteral("40009039")));
        ASSERT_TRUE(w.Click([z] { return ButtonRect(z, QStringLiteral("Weiter >")); })) << "on to the print page";
        ASSERT_TRUE(w.WaitUntil([z] { return checkBoxOf(z, QStringLiteral("Ausgabe als PDF-Datei")) != nullptr; }, 3000)) << "the print page";
        w.Shot(QStringLiteral("samples_zusatz_druck"));
        // the urea protocol is offered, ticked
        EXPECT_TRUE(w.Gui([z] {
            for (QCheckBox *b : z->findChildren<QCheckBox *>())
                if (b->isVisible() && b->text().contains(QStringLiteral("Harnstoff")))
                    return b->isEnabled() && b->isChecked();
            return false;
        }));
        ASSERT_TRUE(w.Click([z] { return ButtonRect(z, QStringLiteral("Ende")); })) << "&Ende";
        EXPECT_TRUE(w.WaitUntil([z] { return gone(z); }, 3000)) << "the window closes";
    });
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9030 and ART=10")).toDouble(), 250)
        << "the urea value is kept";
    EXPECT_EQ(kvTools::GetVerzeichnis(1, 19), folder + QLatin1Char('/')) << "the typed folder is remembered";
}

INSTANTIATE_TEST_SUITE_P(Embedded, SampleWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace
