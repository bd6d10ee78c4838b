#pragma once
// Order files of the additional analyses of one laboratory batch (urea on the autoanalyzer,
// clostridia, leucosis/brucellosis): one file per chosen kind; the urea and clostridia files come
// back filled and are read by the import.
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TDataSet;
namespace kv::fb {
class Transaction;
}

namespace fm_ZuAnalyseExport {

// Kinds by index (bit 2^index in a mask).
constexpr int kHarnstoff = 0;
constexpr int kClostridien = 1;
constexpr int kLeukose = 2;
constexpr int kKindCount = 3;
QString KindCaption(int index); // "Harnstoff (Autoanalyzer)"
QString KindExt(int index);     // "ar0"
QString KindName(int index);    // "Harnstoff"

// One sample of the batch (a row of the caller's sample dataset).
struct TProbe {
    int P_BKZ = 0;
    std::optional<int> LIEFERANT_ID;
    QString LIEF_MOLK; // display text: the supplier number
    QDate PDATUM;
    QDate UDATUM;
    std::optional<int> PNR_LAB;
    QString BARCODE;
    QString MOLKEREI; // display text
    int BATCHLAB = 0;
};

// The samples of a batch as the laboratory-file windows show them, in bottle order.
std::vector<TProbe> LoadBatch(kv::fb::Transaction &tr, int batch);

// The samples as a window's sample rows hold them, unsaved edits included (fields P_BKZ,
// LIEFERANT_ID, LIEF_MOLK and MOLKEREI by their display texts, PDATUM, UDATUM, PNR_LAB, BARCODE,
// BATCHLAB); every row whatever the filter, the position kept.
std::vector<TProbe> RowsOf(TDataSet &rows);

// The suppliers measured on the autoanalyzer.
QSet<int> AutoanalyzerLieferanten(kv::fb::Transaction &tr);

// False when the laboratory option is off; otherwise fills suppliers (when given) and tells
// whether a sample of such a supplier with a mark below 6 is in the batch.
bool HatAutoanalyzerProben(bool enabled, QSet<int> *suppliers, kv::fb::Transaction &tr,
                           const std::vector<TProbe> &rows);

// The lines of one kind (empty when the kind has none). A clostridia line that would not fit its
// 40 columns raises, naming the sample.
QStringList BuildLines(int kind, const QString &batchName, const QSet<int> &suppliers, const std::vector<TProbe> &rows);

// Writes the chosen files into the folder (created when missing) and returns the kinds for which
// no file was made. errors gets a line per failure beyond "no lines" (a folder that cannot be
// made: every kind fails; a clostridia sample that does not fit its line).
int Export(int kinds, const QString &folder, const QSet<int> &suppliers, kv::fb::Transaction &tr,
           const std::vector<TProbe> &rows, QStringList *errors = nullptr);

// The error page's lines for the kinds of a mask: "- Zusatzanlyse Harnstoff".
QStringList FehlerZeilen(int failed);

// "<folder>/<batch>_<dairy>.<ext>"; the dairy text cannot leave the folder.
QString FileName(const QString &folder, int batch, const QString &dairy, int kind);

} // namespace fm_ZuAnalyseExport
