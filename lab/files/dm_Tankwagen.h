#pragma once
// Tanker-truck files: the sample records the truck's readers produce, the reader base class with
// its two lookups behind an interface (so readers run without a database), and the import module
// that turns a file into a tanker batch with tours and tour samples, links waiting analyser
// values and archives the file.
#include "lab/files/kvFileImport.h"
#include "platform/core/kv_datetime.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>


// One sample of a tanker file (a row of the tanker memory table).
struct TTWRecord {
    std::optional<int> Tour_Status;
    std::optional<int> TOUR;
    std::optional<int> MOLKEREI_TW;
    std::optional<int> MOLKEREI;
    std::optional<int> FAHRER;
    std::optional<int> FAHRZEUG;
    std::optional<int> LIEFERANT_TW;
    std::optional<int> LIEF_MOLK;
    std::optional<QString> BARCODE_TW;
    std::optional<int> BARCODE;
    std::optional<kv::TDateTime> PDATUM;
    std::optional<int> PNR_TW;
    std::optional<int> STATUS;
    std::optional<double> MMENGE;
    std::optional<double> TEMP;
    std::optional<int> P_BKZ;
};

// The dairy settings an import runs with.
struct TTWSettings {
    int MolkereiID = 0;
    int MolkereiNr = 0;
    int LNrTyp = 0; // 1: four-digit supplier numbers get the dairy number in front
};

// What a reader asks while it finishes a record.
class TTWLookup {
public:
    struct TLiefRow {
        int ID = 0;
        int Molkerei = 0;
    };
    virtual ~TTWLookup() = default;
    // Memberships with supplier number nummer (of dairy molkerei, any dairy for 0).
    virtual std::vector<TLiefRow> FindLief(int nummer, int molkerei) = 0;
    // The barcode's id (created when new), none for a wrong check digit.
    virtual std::optional<int> FindBarcode(const QString &text) = 0;
};

// Base of the tanker-file readers.
class TCTankwagen {
public:
    TCTankwagen(TTWLookup &lookup, const TTWSettings &settings, std::vector<TTWRecord> &records,
                kv::Progress *progress = nullptr);
    virtual ~TCTankwagen() = default;

    static bool Erkennen(const QStringList &lines);
    virtual void Einlesen(const QStringList &lines);
    // Finishes the appended record; false when it was dropped.
    bool PostRecord();

    // Named in the messages of malformed lines.
    QString FileName;
    // The day the sampling dates are checked against: none may be later than the day after.
    QDate Today = QDate::currentDate();
    int FirstMolkerei() const { return firstMolkerei_; }

    // The field setters every reader uses.
    static void SetPositiveNumber(std::optional<int> &field, const QString &text);
    static void SetBarcodeText(std::optional<QString> &field, const QString &text);
    static void SetFixed(std::optional<double> &field, qint64 x10000);

protected:
    TTWRecord &Append();
    void Step();
    // A conversion error names file, line and field.
    [[noreturn]] void Fail(int line, const QString &field, const QString &detail) const;
    // A sampling date before 2011 or after tomorrow stops the file (samples before any header
    // have no date and are stopped, too).
    void CheckDate(int line, kv::TDateTime value) const;
    // The date and time routines of the files; their errors name the line and field.
    kv::TDateTime ParseDate(int line, const QString &field, const QString &text) const;
    kv::TDateTime ParseTime(int line, const QString &field, const QString &text) const;
    // An integer text (digits, optional sign); none otherwise.
    static std::optional<qint64> IntOf(const QString &text);

    TTWLookup &lookup_;
    TTWSettings settings_;
    std::vector<TTWRecord> &records_;
    kv::Progress *progress_;
    int firstMolkerei_ = -1;
};

// A reader class: its recognition and its factory.
struct TTankwagenClass {
    QString Name;
    std::function<bool(const QStringList &)> Erkennen;
    std::function<std::unique_ptr<TCTankwagen>(TTWLookup &, const TTWSettings &, std::vector<TTWRecord> &,
                                               kv::Progress *)>
        Create;
};

// The tanker-file import of one wizard run.
class TdmTankwagen : public TkvFileImport, public TTWLookup {
public:
    TdmTankwagen(kv::fb::Database &db, int job, const QString &archiveRoot);
    ~TdmTankwagen() override;

    // Raises "Tankwagentyp schon registriert" for a class registered twice.
    void RegisterReader(const TTankwagenClass &cls);
    const std::vector<TTankwagenClass> &Readers() const { return readers_; }

    void SetProgressBar(kv::Progress *progress) { progress_ = progress; }
    // Asked before an old file is imported (its age by Today); without it the file is imported.
    std::function<bool(const QString &question)> AskOld;

    // Imports the file folder/fileName (its lines as read); true when the result code is 0.
    bool ImportFile(int molkereiId, const QStringList &lines, const QString &fileName, const QString &folder);
    // Reads the file (Windows-1252, or UTF-8 with or without byte-order mark; any line end) and
    // imports it; a file in UTF-16 is refused (code 1) naming its encoding.
    bool ImportFile(int molkereiId, const QString &fileName, const QString &folder);
    // The message of the result code, with the cause when the code does not tell it all.
    QString ErrorText() const;
    static QString ErrorText(int code);
    int TestDoppelteBarcodes();

    // The records of the last file (kept for the frame and the tests) and the imported tours.
    const std::vector<TTWRecord> &Records() const { return mTWDaten_; }
    std::vector<TTWRecord> &Records() { return mTWDaten_; }
    // Splits the records into tours (a change of dairy, tour, driver or vehicle starts one) and
    // fills dairy, membership and supplier status; the first record of each tour.
    void BuildTours();
    std::vector<size_t> TourStarts() const;
    const QStringList &ImportedTours() const { return tours_; }
    // Those tours from the index on as the windows name them ("Tour 7, 02.03.26"), in their order.
    QStringList ImportedTourTexts(qsizetype from = 0);
    // The samples of those tours.
    int ImportedSamples() const { return samples_; }
    // The imported tours none of whose suppliers was found, so that they have no dairy, as the
    // windows name them.
    QStringList ToursWithoutDairyTexts();

    // Laboratory settings read at creation.
    int AlterProbenahme = 0;
    int DiffProbenahme = 5;
    bool SProbeNurBgr = false;

    // TTWLookup on the module's transaction.
    std::vector<TLiefRow> FindLief(int nummer, int molkerei) override;
    std::optional<int> FindBarcode(const QString &text) override;

private:
    struct TourEntry {
        char State; // '1' to import, '2' imported before
        size_t First;
    };
    void ReadDairySettings(int molkereiId);
    bool CheckTours();
    bool Import();
    // A value beyond its column refuses the file before anything is written.
    void CheckValueRange() const;
    int SupplierStatus(int liefMolk, kv::TDateTime pdatum);
    QStringList ArchiveFolders() const override;

    // the statements of every record, prepared once on tr_
    struct TStatements;
    std::unique_ptr<TStatements> st_;
    TTWSettings settings_;
    QStringList TourTexts(const QStringList &ids);
    QStringList tours_, toursWithoutDairy_;
    int samples_ = 0;
    std::vector<TTankwagenClass> readers_;
    std::vector<TTWRecord> mTWDaten_;
    std::vector<TourEntry> lTour_;
};
