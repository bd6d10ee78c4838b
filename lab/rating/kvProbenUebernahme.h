#pragma once
// The sample takeover without its window: the tours (or laboratory batches) ready for it, their
// locks, and the takeover that turns their samples into examination results and rates every
// supplier month that received a rateable result.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kv::fb {
class Database;
class Transaction;
class Statement;
} // namespace kv::fb

class TProbenUebernahme {
public:
    // A tour or batch that can be taken over.
    struct TEntry {
        int Id = 0;
        QStringList Columns;  // display texts of the list columns
        QString Text;         // tour number or batch name
        QString Description;  // named in the lock error
        QString Multi;        // batch mode: ids of the partner batches, comma-enclosed
    };
    struct TColumn {
        const char *Caption;
        const char *Field;
        int Alignment;        // 0 left, 1 right, 2 centre
        int Width;            // ≤ 0: no list column
        bool Multi;
    };
    // A supplier month to rate after the takeover.
    struct TLieferantenBew {
        int LiefMolk = 0, Lieferant = 0;
        QDate Monat;
        int MolkereiNr = 0, LieferantNr = 0;
    };

    TProbenUebernahme(kv::fb::Database &db, bool tourMode, int job);
    ~TProbenUebernahme();

    bool TourModus() const { return tourMode_; }
    static const std::vector<TColumn> &Columns(bool tourMode);

    std::vector<TEntry> FillList();
    // Batch mode: the entries ticked together with `index` (its partners, and theirs).
    static std::set<int> Partners(const std::vector<TEntry> &entries, int index);

    // Locks the chosen entries (committed at once, so that other programs see them); a row
    // locked elsewhere releases every lock of this pass and raises the input error.
    void LockChosen(const std::vector<TEntry> &chosen);
    // Releases the locks of this pass that the takeover has not cleared.
    void ReleaseLocks();

    // Progress: text and position (of total); called per item and per rating.
    using TStep = std::function<void(const QString &text, int position, int total)>;
    // Takes the locked entries over in one transaction and then rates the supplier months. A
    // failure of the takeover rolls all of it back, releases the locks and passes on. Returns the
    // count of samples of deregistered suppliers.
    int TakeOver(const TStep &step = {}, const QDate &today = QDate::currentDate());

    int VerarbJob() const { return verarbJob_; }
    const std::vector<TLieferantenBew> &Bewertungen() const { return bewertungen_; }
    // 4-digit dairy number → dairy id, the dairies with rateable results.
    const std::vector<std::pair<QString, int>> &Molkereien() const { return molkereien_; }
    // Supplier months whose rating failed, with the error ("0012/000345 05/24: ...").
    const QStringList &BewertungsFehler() const { return bewFehler_; }

    // ---- the lists of the processing job, printed per dairy ----
    // The takeover list (tour 5, batch 39) or the list of weighted means (8, 40).
    int ListId(bool weightedMeans) const;
    // The dairies of Molkereien() that have a weighted mean among the job's results; read once.
    const std::vector<std::pair<QString, int>> &WeightedMeanDairies();
    // One print of a list: the dairy and the base name of its output.
    struct TPrintCall {
        int Adresse = 0;
        QString Nummer; // 4-digit dairy number
        QString Name;   // "<list name>_<dairy number>_<yymmdd>_<processing job>"
    };
    // Layout editing prints once, for the first dairy; else every dairy in number order. The
    // weighted means go to the dairies that have some (to the run's dairies when editing and none has).
    std::vector<TPrintCall> PrintCalls(int listId, bool design, const QDate &today = QDate::currentDate());
    // Records a print job of the takeover list on the processed tours or batches; its id.
    int RecordPrintJob();
    // The stored choice (bits: 1 takeover list, 2 weighted means) and output (1 PDF file).
    std::pair<int, int> LoadListChoice();
    void StoreListChoice(int choice, int pdf);

private:
    struct TRow;
    int TakeSample(TRow &row);
    void AddResultValue(TRow &row, int resultId, int kind);
    void NoteCounterpart(int id);

    kv::fb::Database &db_;
    bool tourMode_;
    int job_;
    std::unique_ptr<kv::fb::Transaction> tr_, trJob_;
    std::vector<TEntry> chosen_;
    std::vector<int> locked_;
    std::vector<int> idEnde_;
    std::vector<std::pair<int, int>> probeUErg_; // tour sample → result of this run
    std::vector<TLieferantenBew> bewertungen_;
    std::vector<std::pair<QString, int>> molkereien_;
    QStringList bewFehler_;
    std::optional<std::vector<std::pair<QString, int>>> gewMw_;
    int verarbJob_ = 0;
    int abgemeldet_ = 0;
    int lastBatchProbe_ = 0;
    bool urea_ = true;
    bool hideUrea_ = false;
};
