#pragma once
// The official municipality directory "Gemeindeverzeichnis.csv" read into KV_GEMEINDESCHL:
// federal states, government districts, districts, municipal associations and municipalities,
// each row owned by the row of the enclosing record above it. The whole file is read and checked
// before the directory is touched; the old rows are replaced in one transaction.
#include <QByteArray>
#include <QString>
#include <vector>

class QObject;

namespace kv {
class Progress;
}
namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvGemeindeschluessel {

extern const QString DateiName; // "Gemeindeverzeichnis.csv"

struct TEintrag {
    int Zeile = 0;       // line number in the file (1 = header)
    int Typ = 0;         // 1 state, 2 government district, 3 district, 4 association, 5 municipality
    qint64 Schluessel = 0;
    QString Name;        // empty: null
    QString PLZ;         // empty: none
    int Owner = -1;      // index of the owning entry, -1 for none
};

// The level of a record kind (10, 20, 40, 50, 60), 0 for any other.
int TypOfKind(int kind);

// The entries of the file's bytes (Windows-1252, any line end, first line a header), owners
// resolved. A line of a known kind that is malformed (too few fields for the name, its own
// number no whole number, an unclosed quote) refuses the file: kv::Exception naming each line.
std::vector<TEintrag> Lesen(const QByteArray &bytes);

// The directory file in the folder, found regardless of case. Input errors (window may be null)
// "Verzeichnis ist nicht vorhanden!" and "Datei '...' ist nicht im Verzeichnis vorhanden!".
QString DateiImVerzeichnis(const QString &folder, QObject *window = nullptr);

// Deletes the directory and inserts the entries in tr (not committed); the number of rows.
int Schreiben(kv::fb::Transaction &tr, const std::vector<TEintrag> &entries, kv::Progress &progress);

// Reads and checks the folder's file, then replaces the directory in a transaction of its own,
// committed at the end and rolled back on any failure (the old directory stays). The row count.
int Importieren(kv::fb::Database &db, const QString &folder, kv::Progress &progress, QObject *window = nullptr);

} // namespace kvGemeindeschluessel
