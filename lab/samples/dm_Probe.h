#pragma once
// The sample data module: the laboratory's settings that every window showing or editing sample
// values needs, and the routines that judge those values (normal range, notification limits,
// deviation from the pre-sample, cancellation rules, foreign water), the state bits of a sample
// with their remark text, and the writing of one edited sample row with its values.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb
class TDataSet;
class TField;

// Settings of one dairy (its own, or the laboratory's where it has none).
class TEinstMolk {
public:
    int Molkerei = 0;
    bool GPktStorno = false;
    qint64 GPktStornoGW = 0; // x 10000
    qint64 GPktFwGW = 0;     // x 10000
    bool FPStorno = false;
    int FPStornoInh = 0;
    int FPStornoKZ = 0;
    QStringList UebernahmeArten;
};

struct TPGrenzeRec {
    quint8 Art = 0;
    qint16 NBFlags = 0; // 1 lower bound, 2 upper bound
    qint64 NBVon = 0;   // x 10000
    qint64 NBBis = 0;   // x 10000
    qint16 AbwModus = 0; // 0 none, 1 absolute, 2 percent
    qint64 AbwWert = 0;  // x 10000
};

class TdmProbe {
public:
    // Loads every setting at once; database errors propagate.
    explicit TdmProbe(kv::fb::Database &db);
    ~TdmProbe();

    void LoadSettings();
    int EinstMolkCount() const { return int(EinstMolkListe.size()); }
    // Dairy 0 finds the unknown dairy (3).
    TEinstMolk *FindEinstMolk(int molkerei);
    bool IsUebernahmeArt(int molkerei, quint8 kind);
    // -1 no finding, 1 below the normal range, 2 above it, 3 above the notification limit in a
    // re-admission month.
    int ValueStatus(quint8 kind, quint8 stateBits, const QVariant &value) const;
    // -1 within the allowed deviation, 0 exceeded with the value not above the pre-sample, 1 above.
    int DeviationStatus(quint8 kind, const QVariant &value, const QVariant &preValue) const;
    // The target gets the deviation state, or is cleared.
    void SetPlausiClassField(quint8 kind, TField *target, const TField *preField, const TField *valueField) const;
    // Plausibility state of a dataset field, the kind from its name (7 judged as 6).
    int FieldStatus(const TField *value, const TField *stateBits) const;
    bool CalcFremdwasser(int molkerei, const TField &gefrierpunkt, TField &fremdwasser);
    bool VorprobeZuJung(int molkerei, const TField *preDate, const TField *date, bool inhalt);
    bool GPktStorno(int molkerei, const TField *gefrierpunkt);

    std::vector<std::unique_ptr<TEinstMolk>> EinstMolkListe;
    TEinstMolk *EinstMolkCache = nullptr;
    bool BatchLabBarcode = false;
    int DiffProbenahme = 5;
    std::vector<TPGrenzeRec> PGrenzen;
    int ZZNoti = 0;
    int KZNoti = 0;

private:
    void LoadLaborSettings();
    void LoadNotificationLimits();
    void LoadMolkereiSettings();
    void LoadPlausiLimits();
    const TPGrenzeRec *Limit(int kind) const;

    kv::fb::Database &db_;
    std::unique_ptr<kv::fb::Transaction> tr_;
};

namespace dm_Probe {
// State bits of a grid row: 2 (+4 duplicate barcode) without a stored sample, else P_STATUS
// without bit 32; + 64 without analysis values. 0 clears the target.
void SampleStateFlags(const TField *pStatus, const TField *barcodeKZeit, const TField *aart, TField *target,
                      bool noSample);
int SampleStateBits(const QVariant &pStatus, const QVariant &barcodeKZeit, const QVariant &aart, bool noSample);
// The remark of a sample: "Org. LNr. <nr>" for an unknown supplier, the status texts, "keine
// Analysewerte".
void SampleRemarkText(const TField *orgLnr, int bits, QString &text);
QString SampleRemarkText(const QVariant &orgLnr, bool hasField, int bits);

// Why analyser values stay apart from a sample with their barcode: a laboratory file takes only
// samples taken before its examination day, so a sample of that day itself keeps none. The hints
// of the tour's samples (by sample) and of the file's samples (by batch sample) where that is so.
QHash<int, QString> TourApartHints(kv::fb::Database &db, kv::fb::Transaction &tr, int tour);
QHash<int, QString> BatchApartHints(kv::fb::Database &db, kv::fb::Transaction &tr, int batch);

// The rows a filter tab of the tour and batch editors shows: 0 all rows, 1 multiple samples
// (MPROBE above 0), 2 faulty rows (FEHLER above 1, unknown supplier or duplicate barcode).
bool FilterAccepts(int tab, const TDataSet &row);
// The stored values of the sample lose their sample.
void UnbindSample(kv::fb::Database &db, kv::fb::Transaction &tr, int probe);

// What a row of the tour and batch editors' grids passes when it is posted (edit or insert
// state): while loading, the open sample for the multiple-sample query and, in a new tour or
// file, the cancellation of a sample whose previous sample is too recent (marks 6 and 5 on the
// sample and every filled value); the dairy's freezing-point cancellation and foreign water;
// always the state bits of the remark.
struct TRowRules {
    TdmProbe *Probe = nullptr;
    int Molkerei = -1;       // whose limits apply and, while loading, the rows' dairy; -1 the row's own
    bool DairyRules = false; // the editor's working mode applies the dairy's rules
    bool Laden = false;      // the rows are being loaded
    bool Neu = false;        // the tour or file has state 0
};
struct TRowOutcome {
    bool FwRecomputed = false; // the foreign water was computed anew
    bool Cancelled = false;    // the load cancelled the sample
};
TRowOutcome ApplyRowRules(TDataSet &row, const TRowRules &rules);

// The tables SaveProbe writes through (key-writing tables, the caller's transaction).
struct TSaveTables {
    kv::fb::Database *Db = nullptr;
    kv::fb::Transaction *Tr = nullptr;
    int Job = 0;
    // Key of the value rows; empty: (PROBE, ART) in tour mode, else (BATCHPROBE, ART) for a
    // value of a batch sample.
    QStringList ValueKey;
    // With an empty ValueKey in tour mode too, a value with a batch sample is keyed by it.
    bool KeyByBatchProbe = false;
};
// Writes the source row as sample (KV_PROBE) and values (KV_PROBE_AWERTE); in laboratory-batch
// mode (tourMode false) the values keep their batch samples. Returns the sample ID (0 without).
int SaveProbe(const TSaveTables &tables, bool tourMode, const TDataSet &source);
// Marks of a written value: the row's own, else the sample's, else 1 for the sample's marks.
QVariant CopyMark(const QVariant &mark, const QVariant &value, const QVariant &fallback, bool fallbackIsSampleMark);
} // namespace dm_Probe
