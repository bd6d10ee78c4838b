#pragma once
// The monthly rating without the database: the rated positions and their settings, the value
// lists of the four mean windows, the means, classes, S-class rules and the notification states
// of one membership and month. dm_Bew reads the database into these structures and writes back
// what they give.
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvBewEngine {

constexpr int PosCount = 10;
constexpr int KindMax = 30;

// The kind of a position (1..10), 0 above; the position of a kind, 0 when not rated.
int PWertAtPos(int pos);
int PosOfPWert(int kind);
// A kind whose mean the rating computes (and so needs a mean kind that gives one).
bool KindHasMean(int kind);

// Halves away from zero is RoundPWert's; a plain round is halves to even; RoundHalfUp truncates
// value + 0.5 (the integer means).
int64_t Round(double value);
int64_t RoundHalfUp(double value);

struct TPosSettings {
    int Mw = 0;          // averaging type: 1 robust, 2 arithmetic, 3 geometric
    int AnzProben = 0;   // robust fill-up threshold
    int AnzMon = 0;      // months of the mean window
    int SklMon = 0;      // months of the quality window
    bool Besserstellung = false;
    double MaaMin = 0, MaaMax = 0;
};

struct TSettings {
    std::array<TPosSettings, PosCount + 1> Pos{}; // index = position
    int GK1 = 0, GK2 = 9999, ZZNoti = 0, KZNoti = 0;
};

struct TSKlRegel {
    int Art = 0;
    int AmwOp = 0; int64_t Amw = 0;
    int MmwOp = 0; int64_t Mmw = 0; int MmwMon = 0;
    int AewOp = 0; int64_t Aew = 0;
    int VewOp = 0; int64_t Vew = 0;
    int VerglMw = 0, VerglEw = 0, VerglMwEw = 0;
};
using TARecSKl = std::vector<TSKlRegel>;

// Per kind, values × 10000: month mean, multi-month mean, largest value of the month and of the
// month before.
struct TRuleValues {
    std::array<int64_t, KindMax + 1> AMW{}, MMW{}, AEW{}, VEW{};
    TRuleValues() { Reset(); }
    void Reset();
};

bool TestSKlasse(const TARecSKl &rules, const TRuleValues &rv);
// GT the quality class, reference × 10000.
int Bezahlungsklasse(int gt, int64_t reference, int gk1, int gk2);
// prev: the previous month's state (nullopt for NULL or no row); readmission: mask of released kinds.
int NotifBewerten(int kind, double mean, std::optional<int> prev, const std::vector<double> &monthValues,
                  double limit, int64_t readmission);
int NotifFortschreiben(std::optional<int> prev);
bool AnyAbove(const std::vector<double> &values, double limit);
// The latest stop of a membership against the rating month (its first day).
bool InLiefersperre(const QDate &month, const QDate &sperre, const QDate &freigabe, bool fromNextMonth);
bool MaskContains(int64_t mask, int kind);

// Mean of a list by the position's averaging type, rounded to the kind's decimals; `what`
// names kind and membership in the error of a geometric mean over a value ≤ 0.
double CalcMittelwert(int kind, const TPosSettings &s, const std::vector<double> &values, const QString &what);

// One examination result: its sampling date and the values of the rated kinds.
struct TResult {
    int Id = 0;
    QDate PDatum;
    std::array<std::optional<double>, KindMax + 1> Values{};
};

struct TCollected {
    // A1 mean window, A2 month for the mean, A3 quality window, A4 month for the quality mean
    std::array<std::array<std::vector<double>, PosCount + 1>, 5> A{};
    bool HasMonthSample = false;
    std::vector<int> Ids;
    std::vector<int64_t> Masks;
    TRuleValues RV;
};

// Release dates of cells (R5) and germs (R6): samples up to them leave the cell and germ means.
TCollected Collect(const std::vector<TResult> &results, const QDate &month, const TSettings &settings,
                   const QDate &r5 = {}, const QDate &r6 = {});

// The columns of a month row that the means fill.
enum TMeanColumn {
    mcMW_FETT, mcMW_EIW, mcMW_LAKT, mcMW_FFT, mcMW_ZELLEN, mcMW_KEIME, mcMW_GPKT, mcMW_HARN,
    mcMW_ZELLEN_A, mcMW_KEIME_A, mcMW_GPKT_A,
    mcGMW_ZELLEN, mcGMW_KEIME, mcGMW_GPKT,
    mcGMW_ZELLEN_A, mcGMW_KEIME_A, mcGMW_GPKT_A,
    mcCount
};
const char *MeanColumnName(int column);

struct TMonthInput {
    const TSettings *Settings = nullptr;
    const TARecSKl *SupplierRules = nullptr;
    const TARecSKl *LaborRules = nullptr;
    bool BesserstEwerte = false;        // payment class from the month's largest germ value
    std::optional<int> PrevNZZ, PrevNKZ;
    std::optional<int> LoadedStatus;    // BEW_STATUS of an existing row
    bool Force = false;
    int Status = 1;
    bool InSperre = false;              // InLiefersperre(false)
    int64_t Readmission = 0;
    QString What;                       // names the membership in errors
};

struct TMonthRow {
    std::array<std::optional<double>, mcCount> Means{};
    std::optional<int> GtKlasse, BezKlasse, SKlasse;
    int ZZAbzug = 0;
    bool WriteStates = false;           // N_ZZ, N_KZ and BEW_STATUS are written
    int NZZ = 0, NKZ = 0, BewStatus = 0;
};

TMonthRow MonthRow(TCollected &c, const TMonthInput &in);

} // namespace kvBewEngine
