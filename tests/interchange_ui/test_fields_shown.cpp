// The ADIS windows' field tables, swept by one table: each field they declare is shown on one of
// the window's pages (an editor bound to it, or a grid column), unless the table marks it hidden
// (no editor and no grid column). The wizards show one page at a time and their editors follow
// the choices made: each window is opened once per page and choice that shows other fields, and a
// field counts as shown when one of them shows it.
#include "interchange/kvAdisExportAuswahl.h"
#include "interchange/ui/fm_AdisExport.h"
#include "interchange/ui/fm_AdisImport.h"
#include "interchange_ui/adis_windows_db.h"
#include "platform/ui/kv_fields_shown.h"

#include <QApplication>
#include <QByteArrayList>
#include <gtest/gtest.h>
#include <optional>

namespace {

class AdisFieldsShown : public kvtest::AdisWindows {
public:
    // Our own monthly file of dairy 4701, whole or with its results only.
    QString monthlyFile() { return file(QStringLiteral("monat.ads"), monthlyExport()); }
    QString resultsFile()
    {
        QByteArray text;
        for (const QByteArray &line : monthlyExport().split('\n'))
            if (!line.isEmpty() && line.mid(2, 6) != "884411")
                text += line + '\n';
        return file(QStringLiteral("proben.ads"), text);
    }
    using AdisWindows::fileInfoOf;
    using AdisWindows::wizardOf;
};

using AdisOpener = kvguitest::TFieldsWindow<AdisFieldsShown>::TOpen;

using AdisWindowCase = kvguitest::TFieldsWindow<AdisFieldsShown>;

// The export on its first page, or on its second after the level and kind were chosen.
AdisOpener adisExport(std::optional<std::pair<int, int>> levelAndKind)
{
    return [levelAndKind](AdisFieldsShown &) -> std::shared_ptr<QWidget> {
        auto f = std::make_shared<TfmAdisExport>(dmDB->db, 0);
        f->show();
        QApplication::processEvents();
        if (levelAndKind) {
            f->SetEbene(levelAndKind->first);
            f->SetDatenart(levelAndKind->second);
            AdisFieldsShown::wizardOf(f.get())->GoPage(true);
            QApplication::processEvents();
        }
        return f;
    };
}

// The import past its first page on the file: the file's information, or with results only the
// review of the results already stored.
AdisOpener adisImport(bool review)
{
    return [review](AdisFieldsShown &t) -> std::shared_ptr<QWidget> {
        auto f = std::make_shared<TfmAdisImport>(dmDB->db);
        f->show();
        QApplication::processEvents();
        EXPECT_TRUE(AdisFieldsShown::fileInfoOf(f.get(), review ? t.resultsFile() : t.monthlyFile()));
        if (review)
            AdisFieldsShown::wizardOf(f.get())->GoPage(true);
        QApplication::processEvents();
        return f;
    };
}

const AdisWindowCase kAdisWindows[] = {
    // the first page, then the second for each choice that shows other fields
    {.window = "Export ADIS-Datei",
     .open = adisExport(std::nullopt),
     .tables = {&TfmAdisExport::Fields},
     .reopened = {adisExport(std::pair{kvAdisExportAuswahl::ebLieferant, kvAdisExportAuswahl::daTag}),
                  adisExport(std::pair{kvAdisExportAuswahl::ebMolkerei, kvAdisExportAuswahl::daTag}),
                  adisExport(std::pair{kvAdisExportAuswahl::ebMolkerei, kvAdisExportAuswahl::daMonat})}},
    {.window = "Import ADIS-Datei", .open = adisImport(false), .tables = {&TfmAdisImport::Fields}, .reopened = {adisImport(true)}},
};

TEST_P(AdisFieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    kvguitest::BoxRecorder boxes;
    kvguitest::ExpectEveryFieldShown<AdisFieldsShown>(*this, kAdisWindows);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

} // namespace

KV_FB_INSTANTIATE(AdisFieldsShown);
