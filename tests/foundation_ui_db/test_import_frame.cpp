// The municipality-key import on its import base: the file is read with a progress dialog, the
// rows appear in the grid, OK commits; a cancel in the progress dialog forgets the rows and rolls
// back; a missing file is refused.
#include "windows_db.h"

#include "foundation/ui/fm_Leer.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_progressdlg.h"

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>

using namespace kvguitest;
using namespace kvtest;

namespace {
// Runs the import frame inside its dialog with the window services installed, and gives each test
// a temporary directory for its files.
class ImportFrameTest : public WindowsDbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(WindowsDbTest);
        // InstallServices hands back the services that were in place. They are kept and put back
        // in TearDown, so later tests do not run with these.
        before_ = kv::InstallServices(kvui::WindowServices());
    }
    void TearDown() override { kv::InstallServices(std::move(before_)); }

    // A file of n municipalities with keys from `first` on.
    QString writeFile(int first, int n)
    {
        // The first key is part of the name, so files for different key ranges do not overwrite
        // each other.
        const QString name = dir_.file(QStringLiteral("gemeinden%1.txt").arg(first));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // For first = 5000 the first line is "5000;3;Gemeinde 1;24100", the four parts in the
        // order Import expects.
        for (int i = 0; i < n; ++i)
            f.write(QStringLiteral("%1;3;Gemeinde %2;%3\n").arg(first + i).arg(i + 1).arg(24100 + i).toUtf8());
        return name;
    }
    int stored(int first, int n)
    {
        // Between includes both ends, hence the - 1: 12 keys from 5000 on are 5000 to 5011.
        return p().count(QStringLiteral("select count(*) from KV_GEMEINDESCHL where SCHLUESSEL between %1 and %2")
                             .arg(first).arg(first + n - 1));
    }
    // The import frame in its dialog, driven by `drive`; the dialog's result.
    bool runDialog(const std::function<void(TfmLeer *, TfrGemeindeImport *)> &drive)
    {
        bool ok = false;
        // Registered before ShowModal, which does not return until drive has closed the dialog.
        // Each drive must therefore end with CloseParent or reject.
        OnNextModal<TfmLeer>([&](QWidget *w) {
            auto *dlg = static_cast<TfmLeer *>(w);
            // The cast holds because the frame placed below is always a TfrGemeindeImport.
            drive(dlg, static_cast<TfrGemeindeImport *>(dlg->Frame()));
        });
        kv::fb::Database &d = db();
        TFormPtr<TfmLeer> dlg(new TfmLeer);
        dlg->setWindowTitle(QStringLiteral("Gemeindeschlüssel einlesen"));
        dlg->SetFrame(static_cast<TfrLeer *>(kvFrame::PlaceFrame([&d](QWidget *o) { return new TfrGemeindeImport(d, o); }, dlg.get())));
        ok = dlg->ShowModal() == mrOk;
        return ok;
    }
    kv::TServices before_;
    TempDir dir_;
};

TEST_P(ImportFrameTest, ImportWithProgressThenOkCommits)
{
    const QString file = writeFile(5000, 12);
    int progressSeen = 0;
    EXPECT_TRUE(runDialog([&](TfmLeer *dlg, TfrGemeindeImport *fr) {
        fr->edDatei()->setText(file);
        // The callback runs inside the click on btnEinlesen, since the import is finished when
        // click() returns. That is why the checks after the click already see the result.
        fr->OnLineRead = [&](int line) {
            auto *pd = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(pd) << "the progress dialog is up while the import runs";
            EXPECT_EQ(pd->value(), line);
            EXPECT_EQ(pd->maximum(), 12);
            if (line == 6)
                KeepPicture(pd, QStringLiteral("import_progress"));
            ++progressSeen;
        };
        fr->btnEinlesen()->click();
        EXPECT_EQ(fr->Rows().RecordCount(), 12);
        EXPECT_EQ(fr->lStatus()->text(), QStringLiteral("12 Sätze eingelesen"));
        EXPECT_EQ(fr->Grid()->Model()->rowCount(), 12);
        KeepPicture(dlg, QStringLiteral("import_frame_gemeinden"));
        fr->CloseParent(mrOk);
    }));
    // A failed ASSERT leaves only the callback, before the counter is raised. The full count shows
    // that the checks were reached for every line.
    EXPECT_EQ(progressSeen, 12);
    EXPECT_EQ(stored(5000, 12), 12);
}

TEST_P(ImportFrameTest, CancelInTheProgressDialogForgetsEverything)
{
    const QString file = writeFile(6000, 20);
    EXPECT_TRUE(runDialog([&](TfmLeer *, TfrGemeindeImport *fr) {
        fr->edDatei()->setText(file);
        fr->OnLineRead = [&](int line) {
            if (line != 4)
                return;
            QWidget *pd = QApplication::activeModalWidget();
            ASSERT_TRUE(pd);
            EXPECT_TRUE(Click(pd, QStringLiteral("Abbrechen"))) << "the user presses Cancel";
        };
        fr->btnEinlesen()->click();
        EXPECT_EQ(fr->lStatus()->text(), QStringLiteral("Abgebrochen"));
        EXPECT_EQ(fr->Rows().RecordCount(), 0);
        EXPECT_EQ(QApplication::activeModalWidget(), fr->window()) << "the progress dialog is gone";
        // The dialog is still closed with OK, so runDialog gives true although the import was
        // cancelled.
        fr->CloseParent(mrOk);
    }));
    EXPECT_EQ(stored(6000, 20), 0) << "the rows read before the cancel were rolled back: OK stores nothing";
}

TEST_P(ImportFrameTest, AMissingFileIsRefusedAndCancelRollsBack)
{
    const QString file = writeFile(7000, 3);
    BoxRecorder boxes;
    EXPECT_FALSE(runDialog([&](TfmLeer *dlg, TfrGemeindeImport *fr) {
        // The message for this name differs from the one Import throws for an unreadable file, so
        // the refusal comes from the base before Import runs.
        fr->edDatei()->setText(file + QStringLiteral(".fehlt"));
        fr->btnEinlesen()->click();
        EXPECT_EQ(fr->Rows().RecordCount(), 0);
        fr->edDatei()->setText(file);
        // The same dialog is used again with the right name: a refused file leaves the frame
        // usable.
        fr->btnEinlesen()->click();
        EXPECT_EQ(fr->Rows().RecordCount(), 3);
        // The three rows are in the grid and inserted, but the dialog ends without OK, so none may
        // remain in the table.
        dlg->reject();
    }));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Die Datei \"%1.fehlt\" gibt es nicht").arg(file)});
    EXPECT_EQ(stored(7000, 3), 0);
}

KV_FB_INSTANTIATE(ImportFrameTest);

} // namespace
