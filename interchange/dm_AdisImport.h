#pragma once
// Take-over of ADIS files of other laboratories for one dairy: supplier addresses (880021),
// results with their values (884412) and monthly ratings with their result links (884411).
// Suppliers are found by their number within the dairy; numbers without membership can be
// registered. Results go over directly, or first into the review table KV_TMP_IMP_ADIS, a
// temporary table whose rows live in the module's transaction until the take-over ends it.
// Every take-over is one transaction: a failure or a cancel leaves every stored row.
#include "interchange/hvs_AdisStream.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_fixed.h"
#include "platform/core/kv_range.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kv {
class Progress;
}
namespace kv::fb {
class Database;
class Statement;
} // namespace kv::fb

struct TUErg {
    int ID = 0;
    kv::TDateTime PDatum;
    qint64 Arten = 0; // bit k: a value of kind k was taken over
};

struct TBewUErg {
    kv::TDateTime Monat; // first day of the month
    std::vector<TUErg> UErg;
};

struct TLief_Molk {
    int ID = 0; // KV_LIEF_MOLK.ID, 0 while there is none
    qint64 Nummer = 0;
    int Lieferant = 0; // KV_LIEFERANT.ID = KV_ADRESSE.ID
    std::vector<TBewUErg> Monate;
    // Months with a result line refused for its date (every month when the date names none): the
    // rating of such a month keeps the stored results and links the file does not carry.
    std::vector<kv::TDateTime> OffeneMonate;
    bool AlleMonateOffen = false;
    TBewUErg &Monat(kv::TDateTime month);
};

// memLief_Neu: a supplier number without membership; AKTIV registers it.
struct TLiefNeu {
    qint64 NUMMER = 0;
    bool AKTIV = false;
};

// One row of KV_TMP_IMP_ADIS.
struct TImpUErg {
    int ID = 0;
    std::optional<int> LIEF_MOLK;
    qint64 L_NUMMER = 0;
    qint64 M_NUMMER = 0;
    kv::TDateTime PDATUM;
    kv::TDateTime UDATUM;
    std::optional<int> UERGEBNIS;
    int STATUS = 0; // 0 none, 1 "neu", 2 "vorhanden"
    int AKTION = 0; // 0 none, 1 "ignorieren", 2 "hinzufügen", 3 "behalten", 4 "löschen"
    std::optional<int> BARCODE;
    QString BARCODE10;
    std::optional<kv::Fixed4> MMENGE;
    // by kind (index = kind), the kinds of kvAdis::ArtItems
    std::optional<kv::Fixed4> Wert[31];
};

class TdmAdisImport {
public:
    explicit TdmAdisImport(kv::fb::Database &db);
    ~TdmAdisImport();
    TdmAdisImport(const TdmAdisImport &) = delete;
    TdmAdisImport &operator=(const TdmAdisImport &) = delete;

    // Loads the file (a ".zip" is unpacked first into a private folder removed afterwards) for
    // Molkerei; the suppliers of 884412/884411 are read and the numbers without membership land
    // in NeueLieferanten. Structure errors of the file propagate.
    bool LoadFile(int Molkerei, const QString &FileName, kv::Progress *progress = nullptr);
    void ReadEntities();

    int SupplierCount() const { return int(suppliers_.size()); }
    TLief_Molk &Supplier(int index) { return *suppliers_.at(size_t(index)); }
    bool HasEntity(qint32 nummer) const;
    TLief_Molk *FindLiefMolk(qint64 nummer, bool add);
    void RemoveLiefMolk(qint64 nummer);

    kv::TDateTime VPDatum, BPDatum;   // first and last sample date
    kv::TDateTime VBewMon, BBewMon;   // first and last rating month
    std::vector<TLiefNeu> NeueLieferanten;
    // Where a zipped file is unpacked (a private folder below it, removed afterwards); the
    // system's temporary folder when empty.
    QString TempDir;
    // Current job for the JOB columns.
    int Job = 0;
    // Lines kept or left out with a reason (values refused, texts cut to their column, an
    // address refused), one text each.
    QStringList Meldungen;
    // What reading the file left out (a supplier number that is none): also why a file shows no
    // supplier at all.
    const QStringList &LoadMeldungen() const { return loadMeldungen_; }

    void RegisterSuppliers(kv::Progress *progress);
    // Selection: "880021" and/or "884411", separated by ",".
    void TakeOver(kv::Progress *progress, const QString &Selection);
    // Fills the review table on the module's transaction (left open); the number of rows to review.
    int FillReview(qint64 DairyNumber);
    // The review rows with STATUS > 0 (all with `all`), ordered as the review shows them.
    std::vector<TImpUErg> ReviewRows(bool all = false);
    void SetAktion(int id, int aktion);
    // "Alle setzen": rows with STATUS 2 get `vorhanden` (3/4), the others `neu` (1/2); 0 leaves them.
    void AlleSetzen(int neu, int vorhanden);
    void TakeOverReview(kv::Progress *progress, const QString &Selection);
    // Ends an open review without taking it over.
    void Cancel();
    void ExecSQL(const QString &Text);

    kv::fb::Transaction &Transaction() { return tr_; }

private:
    std::unique_ptr<kv::fb::Statement> sql(const QString &text);
    void load(const QString &fileName);
    void addressLine(hvs_AdisStream::ThvsEntitaet &e);
    void resultLine(hvs_AdisStream::ThvsEntitaet &e, int fatMode, int proteinMode);
    void ratingLine(hvs_AdisStream::ThvsEntitaet &e, int fatMode, int proteinMode);
    int barcodeId(const QString &barcode);
    // The result of a line as both take-overs write it: `id` is updated, 0 makes a new one.
    int storeResult(int id, int liefMolk, kv::TDateTime pdatum, int barcode, const std::optional<kv::Fixed4> &mmenge);
    void upsertAwert(int uergebnis, int art, const kv::Fixed4 &wert, kv::TDateTime udatum);
    // A value beyond its column refuses the file with the line named; the transaction of the
    // take-over rolls back, so nothing of the file is written.
    void checkRange(const QString &table, const QString &column, const QString &caption, double value,
                    const QString &unit, const hvs_AdisStream::ThvsEntitaet &e);
    void takeOverAddresses(kv::Progress *progress);
    // File, entity, line and supplier (and the sample date of a result) that a message is about.
    QString place(const hvs_AdisStream::ThvsEntitaet &e, qint64 supplier, const QDate &sample = {}) const;
    QString place(const hvs_AdisStream::ThvsEntitaet &e, const QString &supplier, const QDate &sample = {}) const;
    kv::TValueRange columnRange(const QString &table, const QString &column);
    // Why the column cannot hold the value (a text beyond its width, a number beyond its range),
    // empty when it can; `article` goes in front of the caption in the text's case.
    QString notFitting(const QString &table, const QString &column, const QString &article, const QString &caption,
                       const QVariant &value);
    QString outOfRange(const QString &table, const QString &column, const QString &caption, double value,
                       const QString &text);
    // The same for an integer item whose sender may fill it otherwise: letters or a number beyond
    // 64 bits are refused like a number beyond the column; `value` is set when it fits.
    QString notFittingInteger(const QString &table, const QString &column, const QString &caption,
                              const hvs_AdisStream::ThvsAdisItem &item, qint64 &value);
    // The supplier of the current line when its number is in the list.
    TLief_Molk *lineSupplier(const hvs_AdisStream::ThvsEntitaet &e);
    // The barcode of a result line as both take-overs look it up: the item's number without its
    // leading zeros; none, and the line listed, when that is no barcode the look-up takes.
    std::optional<QString> barcodeText(const hvs_AdisStream::ThvsAdisItem &item, const hvs_AdisStream::ThvsEntitaet &e,
                                       qint64 supplier, const QDate &sample, QStringList &out);
    QString refusedText(const hvs_AdisStream::ThvsEntitaet &e, qint64 supplier, const QDate &sample,
                        const QStringList &refused) const;
    // Why the line's sample or examination date cannot be taken (no date, or one outside the
    // import's dates), naming it as written; empty when both can.
    QString lineDateRefusal(const hvs_AdisStream::ThvsEntitaet &e, qint64 supplier);
    // The month a refused result line names, kept from its rating.
    void keepMonthOf(TLief_Molk &s, const hvs_AdisStream::ThvsEntitaet &e);
    template <class F> void inTransaction(F &&work);

    kv::fb::Database &db_;
    kv::fb::Transaction tr_;
    int molkerei_ = 0;
    hvs_AdisStream::ThvsAdisStream reader_;
    std::vector<std::unique_ptr<TLief_Molk>> suppliers_;
    QHash<QString, QHash<QString, kv::TValueRange>> ranges_;
    QHash<QString, QHash<QString, int>> widths_;
    QString fileName_;
    // lines left out while the file was read (a supplier number beyond its column): said by every take-over
    QStringList loadMeldungen_;
    // by review row, what its line left out: said when the row is taken over
    QHash<int, QStringList> reviewMeldungen_;
    // by supplier number, the lines the review left out for their dates: said when their supplier
    // is taken over
    QList<QPair<qint64, QString>> reviewRefused_;
};

namespace dm_AdisImport {
// Item of 884412 -> sample-value kind (0: none).
int ArtOfItem(qint32 item);
} // namespace dm_AdisImport
