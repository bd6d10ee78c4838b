#pragma once
// The filled urea and clostridia order files as the laboratory gets them back: which lines count,
// which values they carry. No database: the import and the fuzz target share it.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace fm_ZuAnalyseImport {

constexpr int kHarnstoff = 0;   // "ar0", value kind 10
constexpr int kClostridien = 1; // "clo", value kind 14
constexpr int kKindCount = 2;
QString KindCaption(int index);
QString KindExt(int index);
int KindArt(int index);

// One value of a file (a row of KV_TMP_ZUANALYSE).
struct TWert {
    int ID = 0; // the counter of the lines read
    QString BARCODE;
    QDate PDATUM;
    std::optional<int> LIEF_NUMMER;
    int ART = 0;
    int WERT = 0;
    int Zeile = 0; // line in the file, from 1
};

struct TDatei {
    int Gelesen = 0; // lines of the layout (the counter)
    std::vector<TWert> Werte;
    // lines counted but not read: (line, reason)
    std::vector<std::pair<int, QString>> Verworfen;
};

// Reads a file of the kind; lines of other layouts are skipped.
TDatei ReadFile(int kind, const QByteArray &data);

} // namespace fm_ZuAnalyseImport
