#pragma once
// The ADIS export of one address: the laboratory line, optionally the supplier addresses, the
// monthly rating means and results of the suppliers that belong to the address, or, for a daily
// file, the results and corrections of the samples processed in a period. Headless: the desktop
// program's export window and kvHTTPServer both run it on their own transaction.
#include "platform/core/kv_datetime.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv::fb {
class Transaction;
class Statement;
} // namespace kv::fb
namespace hvs_AdisCustomObjects {
class ThvsAdisEntitaet;
class ThvsCustomAdisDatei;
} // namespace hvs_AdisCustomObjects

class TdmAdisExport {
public:
    // Export flags.
    static constexpr int efNurEndgueltig = 1; // ratings with BEW_STATUS >= 2 only
    static constexpr int efAdressen = 2;      // supplier addresses (880021)
    static constexpr int efTagesdatei = 4;    // daily file: 884412 and 884413
    static constexpr int efTagesdateiV1 = 8;  // daily file: 884412 only

    TdmAdisExport();
    ~TdmAdisExport();
    TdmAdisExport(const TdmAdisExport &) = delete;
    TdmAdisExport &operator=(const TdmAdisExport &) = delete;

    // Every statement of the module runs on it; must be set before an export.
    void SetTransaction(kv::fb::Transaction *Transaction);
    void SetAddress(int Address, bool IsLieferant);
    void SetParameter(int Address, int Flags, bool IsLieferant, kv::TDateTime Datum, kv::TDateTime BisDatum);
    // Saves the file unless it holds nothing but the header and the laboratory line; Written()
    // tells which. An empty name means "Guete.ads" in the documents folder.
    void WriteAdisFile(const QString &FileName);
    // The same into a stream; Force writes also a file without data.
    bool SaveToStream(QIODevice &Stream, bool Force);
    void FillEntity(hvs_AdisCustomObjects::ThvsAdisEntitaet &Entity);

    // Billing of the paid letter dispatch of one dairy (0: as the procedure decides) and month.
    void SetAbrechnungParameter(int Address, kv::TDateTime Datum);
    // Semicolon lines in Windows-1252 with CR LF; the whole file or, without rows, none (Written()).
    void WriteAbrechnung(const QString &FileName);

    bool IsOnlyFinal() const { return (flags_ & efNurEndgueltig) != 0; }
    bool WithAddresses() const { return (flags_ & efAdressen) != 0; }
    bool IsDaily() const { return (flags_ & (efTagesdatei | efTagesdateiV1)) != 0; }
    bool Written() const { return written_; }
    int AddressType() const { return addressType_; }
    bool HideMilkQuantity() const { return hideMilkQuantity_; }

    // The laboratory works with tanker tours.
    bool TWTour = false;
    // Rows left out because a value could not be written (a barcode that is no number), one text
    // each; the export goes on without them.
    QStringList Meldungen;
    // Program text of the header; the version of the running program unless set.
    QString Program;
    // Time of writing for the header; the current time unless set.
    std::function<kv::TDateTime()> Clock;

private:
    struct Supplier;
    struct Korrektur;
    struct Result;

    std::unique_ptr<kv::fb::Statement> query(const QString &sql);
    void build(hvs_AdisCustomObjects::ThvsCustomAdisDatei &file);
    // The address's suppliers in the export's time, executed.
    std::unique_ptr<kv::fb::Statement> supplierRows();
    std::vector<Supplier> suppliers();
    bool active(const Supplier &s, kv::TDateTime month);
    void fillAddresses(hvs_AdisCustomObjects::ThvsAdisEntitaet &e);
    void fillLaboratory(hvs_AdisCustomObjects::ThvsAdisEntitaet &e);
    void fillRatings(hvs_AdisCustomObjects::ThvsAdisEntitaet &e);
    void fillResultsMonthly(hvs_AdisCustomObjects::ThvsAdisEntitaet &e);
    void fillResultsDaily(hvs_AdisCustomObjects::ThvsAdisEntitaet &e);
    void fillResultsDailyDairy(hvs_AdisCustomObjects::ThvsAdisEntitaet &e);
    void fillCorrections(hvs_AdisCustomObjects::ThvsAdisEntitaet &e);
    // Result records of the rows of st; the activity check runs per month when `check` is given.
    void writeResults(hvs_AdisCustomObjects::ThvsAdisEntitaet &e, kv::fb::Statement &st, const Supplier &s, bool check);
    // The records of one result (KV_UERGEBNIS.ID).
    void writeResult(hvs_AdisCustomObjects::ThvsAdisEntitaet &e, int uergebnis, const Supplier &s);
    bool barcodeOk(const QVariant &barcode, int entity, const Supplier &s, kv::TDateTime pdatum);

    kv::fb::Transaction *tr_ = nullptr;
    int address_ = 0;
    int addressType_ = 0;
    bool supplierFlag_ = false;
    bool hideMilkQuantity_ = false;
    int flags_ = 0;
    bool written_ = false;
    kv::TDateTime datum_;
    kv::TDateTime bisDatum_;
    kv::TDateTime supplierStart_;
    std::vector<Korrektur> korrekturen_; // memUErg_Korr
};

namespace dm_AdisExport {

// Runs one module on Transaction and writes FileName; true when a file was written.
bool ExportAdis(kv::fb::Transaction &Transaction, int Address, int Flags, bool IsLieferant, bool TWTour,
                kv::TDateTime Datum, kv::TDateTime BisDatum, const QString &FileName,
                QStringList *Meldungen = nullptr);
// The billing of paid letter dispatch for Address in Datum's month; true when a file was written.
bool ExportAbrechnung(kv::fb::Transaction &Transaction, int Address, const QString &FileName, kv::TDateTime Datum);
// Gross amount in cents of Anzahl letters at the net price (cents) and the tax rate (tenths of a
// percent): the unit's gross price rounded half away from zero to the cent, times Anzahl.
qint64 AbrechnungBruttoCent(qint64 Anzahl, qint64 PreisCent, qint64 MwstZehntel);
// Cents as "#0.00+": "1,80+".
QString AbrechnungBetrag(qint64 Cent);
// The same into Stream; true when an ADIS text was written.
bool ExportToStream(kv::fb::Transaction &Transaction, int Address, int Flags, bool IsSupplier, kv::TDateTime From,
                    kv::TDateTime To, bool Force, QIODevice &Stream, QStringList *Meldungen = nullptr);
// The product's sample-value kind as ADIS value code: unmapped kinds 1..30 give 0, values outside
// 1..30 stay as they are.
int MapPWertArt(int Art);

} // namespace dm_AdisExport
