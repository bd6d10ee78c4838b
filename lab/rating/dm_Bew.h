#pragma once
// The monthly rating run on the database: reads a membership's results of the rating month and
// the two before it, rates them with kvBewEngine and writes KV_BEWERTUNG and KV_BEW_PROBE, all in
// the run's own transaction (committed at the end, rolled back when anything fails).
#include "lab/rating/kvBewEngine.h"

#include <QDate>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace kv {
class Progress;
namespace fb {
class Database;
class Transaction;
class Statement;
} // namespace fb
} // namespace kv

namespace dm_Bew {

// Dairy: used when membership is 0 (every membership of the dairy). Status 1 provisional, 2
// final. Force also rates rows of status 3 and 4. job: the current job written with every row;
// today: the day the final status is checked against. Returns the memberships visited. The
// progress steps once per membership; its cancel ends the run before the next one and nothing of
// the run is kept.
int RunBewertung(kv::fb::Database &db, int job, int dairy, int membership, int status, const QDate &month,
                 kv::Progress *progress, bool force, const QDate &today = QDate::currentDate());
// The same on the program's database, job and day (the central data module).
int RunBewertung(int dairy, int membership, int status, const QDate &month, kv::Progress *progress, bool force);

// What keeps the rating from rating anything: the laboratory without a federal state, or its
// state without rating rules, or a rule whose mean kind names a mean the rating cannot compute
// ("GM"); the message says where to set it. A rule without mean kind leaves its kind unrated and
// stops nothing. Empty when nothing is missing.
QString FehlendeBewertungsregeln(kv::fb::Transaction &tr);
// The final rating of a month without stop date in the plan: "Für Bewertungsmonat MM/yy fehlt im
// Liefersperrplan das Sperrdatum!" and where it is set.
QString FehlendesSperrdatumText(const QDate &month);
// The delivery-stop date of the laboratory's plan for the month (a first day); invalid when none.
QDate GetSperrdatum(kv::fb::Transaction &tr, const QDate &month);
// Enters or removes the stop of the rating month by the two states (flags 32 and 64). Without a
// stop date no stop is entered.
void UpdateLieferSperre(kv::fb::Transaction &tr, int membership, const QDate &month, const QDate &sperrdatum,
                        std::optional<int> nzz, std::optional<int> nkz, int job);

int PWertAtPos(int pos);
int PosOfPWert(int kind);
inline int64_t RoundHalfUp(double value) { return kvBewEngine::RoundHalfUp(value); }
bool AnyAbove(const std::vector<double> &values, double limit);

} // namespace dm_Bew

// One rating run.
class TdmBew {
public:
    TdmBew(kv::fb::Database &db, int job, const QDate &today);
    ~TdmBew();
    int Bewerten(int dairy, int membership, bool force, kv::Progress *progress, int status, const QDate &month);

    // A membership's row of the rating month as the run knows it.
    struct TLoadedRow {
        std::optional<int> id, status, nzz, nkz;
    };
    // A stored sample link of a rating row.
    struct TLink {
        int Uergebnis = 0, Id = 0;
        int64_t Aart = 0;
    };
    // The supplier rule set with the quality months it gives every position.
    struct TSupplierRules {
        kvBewEngine::TARecSKl Rules;
        std::array<int, kvBewEngine::PosCount + 1> SklMon{};
    };

private:
    struct TStatements;
    struct TMember {
        int Id = 0, Molkerei = 0;
        bool HasSupplier = false;
        std::optional<int> SKlasse;
    };
    void SetMonat(const QDate &month);
    void SetLiefMolk(const TMember &member);
    void SetMolkerei(int dairy);
    void LoadLandSettings();
    void LoadSKlRegeln(int id, bool supplier);
    void LoadRunRows(const QString &scope, int scopeId);
    void LoadFreigaben(const QDate &from, const QDate &to);
    bool InLiefersperre(bool fromNextMonth);
    int64_t SetWiederzulassung(bool overwriteImported);
    void RateMembership(int status, std::vector<kvBewEngine::TResult> &results);
    void WriteLinks(int bewertung, const kvBewEngine::TCollected &c);
    void BriefeLoeschen(int dairy);
    void PrevStates(std::optional<int> &nzz, std::optional<int> &nkz);
    void BeforePost(int bewStatus, std::optional<int> nzz, std::optional<int> nkz);
    int WriteRow(const kvBewEngine::TMonthRow *row, std::optional<int> nzz, std::optional<int> nkz,
                 std::optional<int> status);
    void DeleteRow();

    kv::fb::Database &db_;
    std::unique_ptr<kv::fb::Transaction> tr_;
    std::unique_ptr<TStatements> q_;
    int job_;
    QDate today_;
    QDate monat_;
    QDate sperrdatum_;
    int liefMolk_ = 0;
    int molkerei_ = 0;
    bool besserstEwerte_ = false;
    bool nachSperre_ = false;
    bool force_ = false;
    QDate r5_, r6_;
    kvBewEngine::TSettings landSettings_;
    kvBewEngine::TSettings settings_; // with the supplier's quality months
    kvBewEngine::TARecSKl laborRules_, supplierRules_;
    // Read once per run for every membership of the run, kept current by the run's own writes.
    std::map<int, TLoadedRow> monthRows_;                  // by membership
    std::map<int, std::pair<std::optional<int>, std::optional<int>>> prevStates_; // N_ZZ, N_KZ
    std::map<int, std::vector<TLink>> links_;              // by rating row
    std::set<int> withStops_;                              // memberships with stop-plan rows
    std::map<std::tuple<int, bool, std::optional<int>>, TSupplierRules> supplierRuleSets_;
    std::array<int, kvBewEngine::KindMax + 1> kindDecimals_{};
};
