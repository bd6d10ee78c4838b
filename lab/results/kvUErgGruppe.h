#pragma once
// The results of all samples of one tanker tour or laboratory file at once: correcting sampling
// date and processing mark (correction mode) or entering one separately measured value per
// sample (inhibitor, Delvo inhibitor, butyric acid). Saving writes history and rows in one
// transaction and then rates the months touched, each in a run of its own.
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <utility>
#include <vector>

namespace kv {
class Progress;
}
namespace kv::fb {
class Database;
}

struct TGrKopf {
    QString BATCH_TW, FAHRER, FAHRZEUG, BATCH_LABOR;
    std::optional<int> TOUR_NR, MOLKEREI;
    QDate VPDATUM, BPDATUM, UDATUM;
    int ANZ_PROBEN = 0;
    // correction inputs
    QDate PDATUM_NEU;
    int BKZ_NEU = 0; // 0 unchanged, 1 reset, 2 special sample, 3 cancelled
    std::optional<int> BGR_NEU;
};

struct TGrZeile {
    int ID = 0; // the result
    bool Aktiv = false;
    int MOLKEREI_ID = 0;
    int LIEF_MOLK = 0;
    int P_BKZ = 0;
    std::optional<int> P_BGR;
    QDate PDATUM;
    std::optional<QTime> PZEIT;
    QString BARCODE;
    std::optional<double> MMENGE;
    // the mode's value with its mark and reason, and as loaded
    std::optional<int> Wert, BKZ, BGR;
    std::optional<int> Wert0, BKZ0, BGR0;
};

class TUErgGruppe {
public:
    TUErgGruppe(kv::fb::Database &db, int job);

    // Modes 1-8 (odd a tour, even a laboratory file; 1/2 correction, 3/4 BS, 5/6 inhibitor, 7/8
    // Delvo inhibitor); 0 nothing. Another value or the current one is ignored.
    bool SetMode(int mode);
    int Mode() const { return mode_; }
    int Art() const { return art_; } // 24 correction, else the value's kind
    bool Korrektur() const { return art_ == 24; }
    bool Tour() const { return mode_ % 2 == 1; }
    // "Tour - Erfassung Hemmstoff", "Labordatei - Korrektur"
    QString Caption() const;
    // The caption's parts joined by "_": "Tour_Erfassung_Hemmstoff", "Labordatei_Korrektur"
    QString HelpKeyword() const;

    void Laden(int id, bool alleAuswaehlen = true);

    // Field events: a value sets its mark and reason (inhibitors 2/1, BS 1/1), an empty one clears them.
    void SetWert(TGrZeile &z, std::optional<int> wert);
    // A posted row in a value mode takes part when it differs from its loaded state.
    void PostZeile(TGrZeile &z);
    // Mark of the correction: 1 forces reason 1.
    void SetBkzNeu(int bkz);
    // Marks on the chosen rows; raises the input error for rows without a value after marking the others.
    void SetKZ(const std::vector<int> &rows, int bkz, int bgr);

    // The input check; raises EkvExceptionEingabe (no window).
    void Pruefen() const;
    // Saves and commits, then rates. Returns the months left unrated with their errors (empty
    // when every rating ran); the save itself stays either way.
    QString Speichern(const QDateTime &now);

    TGrKopf Kopf;
    std::vector<TGrZeile> Zeilen;
    int DiffProbenahme = 5;

private:
    kv::fb::Database &db_;
    int job_;
    int mode_ = 0;
    int art_ = 0;
};

namespace fm_ErfUErgebnis_Gr {
// The value field of a kind ("HEMM", "BS", "HEMM_D").
QString WertName(int kind);
} // namespace fm_ErfUErgebnis_Gr
