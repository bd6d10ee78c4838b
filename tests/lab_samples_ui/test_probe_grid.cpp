// The grid helpers of the lab-value grids on a real sample module: pre-sample columns with their
// footer means, the remark column or line, read-only columns and the deviation indicator.
#include "database/product_db.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/dm_Probe_grid.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_grid.h"
#include "support/kv_test.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// The fixture joins a real product database, which holds the deviation limits, to a grid over
// three in-memory rows. TdmProbe works on the database, while ds, src and grid form the display
// chain. The dm_Probe helpers take the grid, and the deviation ones also the module. Every test
// gets its own set, so a test may hide columns or switch indicators without affecting the next.
class ProbeGrid : public ::testing::TestWithParam<FbMode> {
protected:
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        // The order matters: the product database is built on the Firebird instance, and the
        // module below uses the product database's connection.
        fb_ = std::make_unique<FbDatabase>(GetParam());
        p_ = std::make_unique<ProductDb>(*fb_, freshProductDatabase(*fb_, QStringLiteral("probegrid")));
        ASSERT_EQ(p_->open(), iboNone);
        // fat: absolute deviation 0.1; cell count: 20 percent
        p_->exec(QStringLiteral("insert into KV_PGRENZE(ID,ADRESSE,JOB) values(1,1,0)"));
        p_->exec(QStringLiteral("insert into KV_PGRENZE_ART(ID,PGRENZE,ART,NB_AKTIV,ABWVP_WERT,ABWVP_PROZ,ABWVP_AKTIV,JOB) "
                                "values(gen_id(KV_PGRENZE_ART,1),1,1,0,0.1,0,1,0)"));
        p_->exec(QStringLiteral("insert into KV_PGRENZE_ART(ID,PGRENZE,ART,NB_AKTIV,ABWVP_WERT,ABWVP_PROZ,ABWVP_AKTIV,JOB) "
                                "values(gen_id(KV_PGRENZE_ART,1),1,5,0,20,1,1,0)"));
        // Kind 3 is lactose, again with an absolute limit of 0.1. Kind 4 gets no row here, which
        // the deviation test relies on.
        p_->exec(QStringLiteral("insert into KV_PGRENZE_ART(ID,PGRENZE,ART,NB_AKTIV,ABWVP_WERT,ABWVP_PROZ,ABWVP_AKTIV,JOB) "
                                "values(gen_id(KV_PGRENZE_ART,1),1,3,0,0.1,0,1,0)"));
        // Created after the limits are inserted, so it finds them whenever it reads them.
        probe = std::make_unique<TdmProbe>(p_->db);

        ds.AddField("PNR_TW", ftInteger);
        for (const char *f : {"FETT", "VFETT", "ZELLEN", "VZELLEN", "KEIME_O", "VKEIME_O", "VKEIME_O1", "VKEIME_O2", "LAKT_FFT", "VLAKT_FFT"})
            ds.AddField(QString::fromLatin1(f), ftFloat);
        ds.AddField("BEMERKUNG", ftString, 60);
        ds.AddField("FEHLER", ftInteger);
        ds.Open();
        // fat, pre-sample fat, cells, pre-sample cells, lactose, pre-sample lactose
        const double rows[][6] = {{4.10, 4.00, 100, 120, 4.8, 4.8}, {4.05, 4.00, 100, 125, 4.6, 4.8}, {3.90, 4.05, 150, 110, 0, 4.8}};
        int nr = 1;
        for (const auto &r : rows) {
            ds.Append();
            // The increment happens here, so the remark below already uses the next number: the
            // row with PNR_TW 1 gets "LNr. 472".
            ds.FieldByName("PNR_TW")->SetAsInteger(nr++);
            ds.FieldByName("FETT")->SetAsFloat(r[0]);
            ds.FieldByName("VFETT")->SetAsFloat(r[1]);
            ds.FieldByName("ZELLEN")->SetAsFloat(r[2]);
            ds.FieldByName("VZELLEN")->SetAsFloat(r[3]);
            // A 0 in the table stands for no value: the third row's LAKT_FFT stays NULL, while its
            // pre-sample is filled.
            if (r[4] > 0)
                ds.FieldByName("LAKT_FFT")->SetAsFloat(r[4]);
            ds.FieldByName("VLAKT_FFT")->SetAsFloat(r[5]);
            ds.FieldByName("BEMERKUNG")->SetAsString(QStringLiteral("Org. LNr. 47%1; doppelter Barcode").arg(nr));
            ds.Post();
        }
        ds.First();
        src.SetDataSet(&ds);
        grid.SetDataSource(&src);
        grid.SetBands({{QStringLiteral("Probe")}, {QStringLiteral("Werte")}, {QStringLiteral("Bemerkung")}});
        QList<kvui::TkvColumn> cols;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const QString f = ds.Fields(i)->FieldName();
            // The memory dataset's own record id is also among its fields and must not become a
            // column.
            if (f == TMemData::RecIdName())
                continue;
            kvui::TkvColumn c(f);
            // Band is an index into the three bands set above; whatever is neither the number nor
            // the remark goes to the values.
            c.Band = f == QLatin1String("PNR_TW") ? 0 : f == QLatin1String("BEMERKUNG") ? 2 : 1;
            if (f == QLatin1String("FETT") || f == QLatin1String("ZELLEN")) {
                c.Summary = kvui::TkvColumn::skAverage;
                // The footer of a value column averages its pre-sample field, not the column
                // itself: under ZELLEN it is the mean of VZELLEN, (120 + 125 + 110) / 3 = 118.33.
                c.SummaryField = QStringLiteral("V") + f;
                c.SummaryFormat = QStringLiteral("0.00");
                c.SummaryTag = 1;
            }
            cols << c;
        }
        grid.SetColumns(cols);
        grid.resize(900, 260);
        grid.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Users go before what they use: module, product database, instance. GoogleTest also calls
        // this after a skipped or failed SetUp, where resetting an empty pointer does nothing.
        probe.reset();
        p_.reset();
        fb_.reset();
    }
    int col(const char *f) const { return grid.Model()->ColumnOfField(QString::fromLatin1(f)); }
    // Asks the Qt view, not the grid's ColumnVisible: a remark drawn as a line counts as visible
    // for the grid while its column is hidden in the view.
    bool shown(const char *f) const { return !grid.View()->isColumnHidden(col(f)); }

    std::unique_ptr<FbDatabase> fb_;
    std::unique_ptr<ProductDb> p_;
    std::unique_ptr<TdmProbe> probe;
    // Members are destroyed in reverse order, so the grid goes before its source and the source
    // before the rows.
    TMemData ds;
    TDataSource src;
    kvui::TkvGrid grid;
};


TEST_P(ProbeGrid, PreSampleColumnsFollowTheSwitchAndTakeTheirMeansAlong)
{
    dm_Probe::ShowVorprobeColumns(false, grid);
    for (const char *v : {"VFETT", "VZELLEN", "VKEIME_O", "VKEIME_O1", "VKEIME_O2", "VLAKT_FFT"})
        EXPECT_FALSE(shown(v)) << v;
    EXPECT_TRUE(shown("FETT"));
    // (4.00 + 4.00 + 4.05) / 3 = 4.0167, rounded to two places and shown with a decimal comma.
    EXPECT_EQ(grid.FooterText(col("FETT")), QStringLiteral("4,02")) << "the pre-sample mean below the value column";

    dm_Probe::ShowVorprobeColumns(true, grid);
    for (const char *v : {"VFETT", "VZELLEN", "VKEIME_O", "VKEIME_O1", "VKEIME_O2", "VLAKT_FFT"})
        EXPECT_TRUE(shown(v)) << v;
    // The mean appears in one place only: once VFETT has a column of its own, the footer below
    // FETT is empty.
    EXPECT_EQ(grid.FooterText(col("FETT")), QString());
    EXPECT_EQ(grid.FooterText(col("VFETT")), QStringLiteral("4,02"));
    EXPECT_EQ(grid.FooterText(col("VZELLEN")), QStringLiteral("118,33"));

    // a hidden value column keeps its V columns hidden
    grid.SetColumnVisible(col("ZELLEN"), false);
    dm_Probe::ShowVorprobeColumns(true, grid);
    EXPECT_FALSE(shown("VZELLEN"));
    EXPECT_TRUE(shown("VFETT"));
    dm_Probe::ShowVorprobeColumns(false, grid);
    EXPECT_EQ(grid.FooterText(col("FETT")), QStringLiteral("4,02"));
}

TEST_P(ProbeGrid, TheDeviationOfACellAgainstItsPreSample)
{
    // fat absolute 0.1: 4.10 vs 4.00 is inside (not beyond 0.1); 3.90 vs 4.05 is 0.15 below;
    // cell count 20 percent: 120 against 100 and 120 against 150 are exactly on the limit
    struct Case {
        int row;
        const char *field;
        // -1 is no indicator, 0 a value too far below its pre-sample, 1 one too far above. The
        // percentage is taken of the value, not of the pre-sample: for 100 against 125 the limit
        // is 20 and the difference 25, whereas 20 percent of 125 would just allow it.
        int state;
    } cases[] = {
        {0, "FETT", -1}, {1, "FETT", -1}, {2, "FETT", 0},
        {0, "ZELLEN", -1},  // 120 against 100: 20 percent allowed
        {1, "ZELLEN", 0},   // 125 against 100: beyond, the value not above
        {2, "ZELLEN", 1},   // 110 against 150: beyond, the value above
        {0, "LAKT_FFT", -1}, {1, "LAKT_FFT", 0}, {2, "LAKT_FFT", -1}, // lactose: 4.6 below 4.8; NULL value
        {0, "PNR_TW", -1}, {0, "VFETT", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dm_Probe::DeviationCellState(*probe, true, grid, c.row, col(c.field)), c.state) << c.row << " " << c.field;
    // with fat-free dry matter shown, the LAKT_FFT column is judged as kind 4 (no limit)
    EXPECT_EQ(dm_Probe::DeviationCellState(*probe, false, grid, 1, col("LAKT_FFT")), -1);
    EXPECT_TRUE(dm_Probe::IsPWertColumn(grid, col("LAKT_FFT")));
    EXPECT_TRUE(dm_Probe::IsPWertColumn(grid, col("KEIME_O")));
    EXPECT_FALSE(dm_Probe::IsPWertColumn(grid, col("PNR_TW")));
    // The same number as ART in the limit rows, which ties a column to its limit.
    EXPECT_EQ(dm_Probe::PWertOfColumn(grid, col("ZELLEN")), 5);

    bool laktose = true;
    // The callback is asked again when an indicator is read, so flipping the variable below
    // changes the result without installing it anew.
    dm_Probe::DrawDeviationCell(grid, *probe, [&laktose] { return laktose; });
    EXPECT_EQ(grid.CellIndicator(2, col("ZELLEN")), 1);
    EXPECT_EQ(grid.CellIndicator(2, col("FETT")), 0);
    EXPECT_EQ(grid.CellIndicator(1, col("LAKT_FFT")), 0);
    laktose = false;
    EXPECT_EQ(grid.CellIndicator(1, col("LAKT_FFT")), -1);
    EXPECT_EQ(grid.CellIndicator(2, col("BEMERKUNG")), -1);
}

TEST_P(ProbeGrid, RemarkAsLineOrColumnAndReadOnlyColumns)
{
    const int bem = col("BEMERKUNG");
    // The remark is a line only if the line alone is wanted; with both switches on, the column
    // wins and the preview is reset to -1.
    struct Case {
        bool preview, column;
        int previewColumn;
        bool cellShown;
    } cases[] = {{true, false, bem, false}, {false, true, -1, true}, {true, true, -1, true}, {false, false, -1, false}};
    for (const Case &c : cases) {
        dm_Probe::SetRemarkColumn(grid, bem, c.preview, c.column);
        EXPECT_EQ(grid.PreviewColumn(), c.previewColumn) << c.preview << c.column;
        EXPECT_EQ(shown("BEMERKUNG"), c.cellShown) << c.preview << c.column;
        EXPECT_EQ(grid.ColumnVisible(bem), c.preview || c.column);
    }
    ds.FieldByName("PNR_TW")->ReadOnly = true;
    // The flag was set on the field after the columns were built, so this call has to carry it
    // over to them.
    dm_Probe::DisableReadOnlyColumns(ds, grid);
    EXPECT_TRUE(grid.Model()->Columns()[col("PNR_TW")].ReadOnly);
    EXPECT_FALSE(grid.Model()->Columns()[col("FETT")].ReadOnly);

    dm_Probe::SetRemarkColumn(grid, bem, true, false);
    dm_Probe::ShowVorprobeColumns(true, grid);
    dm_Probe::DrawDeviationCell(grid, *probe, [] { return true; });
    QApplication::processEvents();
    // A picture is saved only when the variable names a directory; the mode in the file name keeps
    // the two runs from overwriting each other.
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        grid.grab().save(QDir(dir).filePath(QStringLiteral("probe_grid_%1.png").arg(GetParam() == FbMode::Server ? "server" : "embedded")));
}

// Each line runs all the tests above in one database mode, and its prefix lets a test filter pick
// that mode alone.
INSTANTIATE_TEST_SUITE_P(Embedded, ProbeGrid, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, ProbeGrid, ::testing::Values(FbMode::Server), fbModeName);

} // namespace
