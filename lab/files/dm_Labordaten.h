#pragma once
// Analyser result files: the sample records the readers produce, the reader base class with its
// two lookups behind an interface (so readers run without a database), and the import module that
// matches the records to tour samples and writes a laboratory batch with its values.
#include "database/product/kvAnalysisTypes.h"
#include "lab/files/kvFileImport.h"
#include "platform/core/kv_datetime.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TdmProbe;

// One sample of an analyser file (a row of the analyser memory table).
struct TLabRecord {
    std::optional<kv::TDateTime> PDATUM;
    std::optional<kv::TDateTime> UDATUM;
    std::optional<QString> BARCODE_Lab;
    std::optional<int> BARCODE;
    std::optional<int> PNR_LAB;
    // The values by sample-value kind (1 to 30); kinds without a column stay empty.
    std::array<std::optional<double>, 31> Werte;
    std::optional<int> PROBE;
    std::optional<int> STATUS;

    // Whether the table has a column for the kind.
    static bool HasField(int kind);
};

class TLabLookup {
public:
    struct TBarcodeRow {
        int ID = 0;
        int Status = 0;
    };
    virtual ~TLabLookup() = default;
    // Analyser code text ("#01") → sample-value kind (0 when the code has none).
    virtual QHash<QString, int> CodeList() = 0;
    // The barcode row (created when new); none for a wrong check digit.
    virtual std::optional<TBarcodeRow> FindBarcode(const QString &text) = 0;
};

// Base of the analyser-file readers.
class TCLabordaten {
public:
    TCLabordaten(TLabLookup &lookup, std::vector<TLabRecord> &records, bool noDate);
    virtual ~TCLabordaten() = default;

    static bool Erkennen(const QByteArray &data, TLabLookup &lookup);
    virtual void Einlesen(const QByteArray &data);
    bool IsDuplicateBarcode(int barcode) const;

    int AnalysisType() const { return type_; }
    bool Cut = false; // the last two characters of every barcode are dropped
    QString FileName;
    // The day the file's dates are checked against: none may be later than the day after.
    QDate Today = QDate::currentDate();
    // The kinds of file a type is told from: the program's table, a table of their own in the tests.
    std::span<const kvAnalysisTypes::TAnalysisType> Types = kvAnalysisTypes::All();

protected:
    void FinishRecord();
    void SetType(int type)
    {
        if (type_ == 0)
            type_ = type;
    }

    TLabLookup &lookup_;
    std::vector<TLabRecord> &records_;
    bool noDate_;
    bool open_ = false; // a record is being added
    int type_ = 0;
    QHash<int, int> barcodes_; // barcode id → occurrences
};

struct TLabordatenClass {
    QString Name;
    std::function<bool(const QByteArray &, TLabLookup &)> Erkennen;
    std::function<std::unique_ptr<TCLabordaten>(TLabLookup &, std::vector<TLabRecord> &, bool)> Create;
};

// The analyser-file import of one wizard run.
class TdmLabordaten : public TkvFileImport, public TLabLookup {
public:
    TdmLabordaten(kv::fb::Database &db, int job, const QString &archiveRoot);
    ~TdmLabordaten() override;

    // Raises "Labordatentyp schon registriert" for a class registered twice.
    void RegisterReader(const TLabordatenClass &cls);
    void SetProgress(kv::Progress *progress);
    // requestedTypes: bit 2^t for analysis type t (database/product/kvAnalysisTypes.h). A file
    // saved as UTF-8 (with or without byte-order mark) is read as the Windows-1252 file it was;
    // one in UTF-16 is refused (code 1) naming its encoding.
    bool ImportFile(const QByteArray &data, const QString &folder, int requestedTypes, const QString &fileName);
    bool ImportFile(const QString &folder, int requestedTypes, const QString &fileName);
    int AnalysisType() const { return type_; }
    QString ErrorText() const;
    static QString ErrorText(int code);

    const std::vector<TLabRecord> &Records() const { return mLabDaten_; }
    TdmProbe &Probe() { return *probe_; }
    bool NoDate() const { return noDate_; }

    QHash<QString, int> CodeList() override;
    std::optional<TBarcodeRow> FindBarcode(const QString &text) override;

private:
    bool MatchSamples(int &dairy, const TCLabordaten &reader);
    bool Import(int dairy);
    void CheckValueRange(const QList<int> &kinds) const;
    void AddValue(int sample, int batchProbe, int kind, double value);
    int FindBatchProbe(int barcode, kv::TDateTime udatum, int kind);
    QStringList ArchiveFolders() const override;

    // the statements of every sample, prepared once on tr_
    struct TStatements;
    std::unique_ptr<TStatements> st_;
    std::unique_ptr<TdmProbe> probe_;
    int type_ = 0;
    bool noDate_ = false;
    std::vector<TLabordatenClass> readers_;
    std::vector<TLabRecord> mLabDaten_;
};
