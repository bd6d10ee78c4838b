#pragma once
// The database work behind the supplier editor, the delivery-block dialog and the information-
// recipient editor, without windows. Every value is bound.
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace kv::fb {
class Transaction;
}

namespace kvLieferant {

// The header of a membership (KVP_I_LIEFERANT).
struct TKopf {
    int Molkerei = 0;
    int Lieferant = 0;
    QString LProbeTour;
    QDate LProbe;        // invalid: no examination result
    QDate Anmeldung, Abmeldung;
    int Aktiv = 0;
    int Nummer = 0;
};
// Invalid (Molkerei 0) when the membership does not exist.
TKopf Kopf(kv::fb::Transaction &tr, int membership);

// "neuer Lieferant": the membership of the number in the dairy, created or reactivated. existed:
// it was there already and active.
int FindAppend(kv::fb::Transaction &tr, int dairy, int number, int job, bool &existed);
// Without examination results: KVP_DEL_LIEFERANT (deleted, or inactive when still referenced).
void Delete(kv::fb::Transaction &tr, int membership, int job);
// The deregistration date; inactive once it lies before today.
void Deregister(kv::fb::Transaction &tr, int membership, const QDate &date, int job, const QDate &today);
// Another membership holds the number in the dairy: "Lieferant unter der Nummer schon vorhanden!".
void Renumber(kv::fb::Transaction &tr, int membership, int number, int job);
// The registration month; with results not after the first sample's month:
// "Anmeldedatum Lieferant muss <= dd.mm.yy (1.Probe) sein !".
void CorrectRegistration(kv::fb::Transaction &tr, int membership, const QDate &month, bool hasResult, int job);
// KVP_DEL_LIEF_MOLK_HISTORIE: 0 removes the deregistration date, 1 returns to the newest history
// state. Refused with "Änderung löschen nicht möglich! Lieferant schon vorhanden".
void UndoChange(kv::fb::Transaction &tr, int membership, int what, int job);
int HistoryCount(kv::fb::Transaction &tr, int membership);

// ---- recipients --------------------------------------------------------------------------------
struct TEmpfaenger {
    int IEmpf = 0;
    int Nummer = 0;
    int Typ = 0;
    int Status = 0; // 0 active, 1 switched off
};
// The standard recipients of the stored region of the membership.
QList<TEmpfaenger> StandardStored(kv::fb::Transaction &tr, int membership);
// The standard recipients of a region (all active).
QList<TEmpfaenger> StandardOfRegion(kv::fb::Transaction &tr, const QVariant &land, const QVariant &rbez,
                                    const QVariant &kreis);
// The recipients chosen by hand (STATUS 0).
QList<TEmpfaenger> Additional(kv::fb::Transaction &tr, int membership);
int RecipientType(kv::fb::Transaction &tr, int recipient);
// Writes switched-off standard ones (2) and additional ones (1), deletes every other row of the
// membership.
void SaveRecipients(kv::fb::Transaction &tr, int membership, const QList<TEmpfaenger> &standard,
                    const QList<int> &additional, int job);

// ---- letters and dispatch ------------------------------------------------------------------------
// "Molkereistandard" of a letter page: the membership's rows go.
void ResetLetters(kv::fb::Transaction &tr, bool warnLetters, int membership);
// The value a supplier stores for a shown dispatch kind: NULL where it equals the dairy's.
QVariant DispatchToStore(const QVariant &shown, const QVariant &dairy);

} // namespace kvLieferant

namespace kvLiefersperre {

// What the dialog shows and writes for a membership and a rating month.
struct TSperre {
    int LiefMolk = 0;
    QDate Monat;
    QDate Sperre, Freigabe;     // the latest block
    QVariant Bewertung, NZZ, NKZ;
    QVariant NZZNeu, NKZNeu;    // 14 becomes 11
    QDate Min;                  // invalid: the open block leaves no date
};
TSperre Load(kv::fb::Transaction &tr, int membership, const QDate &date);
// The earliest block date of the month after the latest block.
QDate Earliest(const QDate &month, const QDate &sperre, const QDate &freigabe);
// The level to write for a level read: 14 ("Überschreiter nach Widerzulassung") is 11.
QVariant NewLevel(const QVariant &level);
// The message refusing the date, empty when it may be taken.
QString Check(const QDate &date, const QDate &earliest);
// Enters the block through the registered routine and writes the levels and status 3 into the
// month's rating row (NULL levels stay NULL).
void Apply(kv::fb::Transaction &tr, const TSperre &s, const QDate &sperre, int job);

} // namespace kvLiefersperre

namespace kvInfoEmpf {

int FindAppend(kv::fb::Transaction &tr, int number, int job, bool &created);
void Delete(kv::fb::Transaction &tr, int recipient, int job);
// "Informationsempfänger unter der Nummer schon vorhanden!" when another holds it.
void Renumber(kv::fb::Transaction &tr, int recipient, int number, int job);

struct TBereich {
    QVariant Land, RBez, Kreis;
    QString LandS, RBezS, KreisS;
};
QList<TBereich> Areas(kv::fb::Transaction &tr, int recipient);
// Same country, district and county, NULL equal to NULL.
bool SameArea(const TBereich &a, const TBereich &b);
// Adds (1) or deletes (2) an area through KVP_EDIT_IEMPF_KREISE.
void EditArea(kv::fb::Transaction &tr, int recipient, const TBereich &area, int what, int job);
// The names of an area (KVP_I_GEMEINDENAME).
TBereich Named(kv::fb::Transaction &tr, const TBereich &area);
// The select of the suppliers the recipient is responsible for, parameter ID.
QString SuppliersSql();

} // namespace kvInfoEmpf
