#pragma once
// Reading back the filled urea and clostridia order files: a reader of both layouts (no database)
// and the import, which hands each file's values to the database procedure that matches them to
// their examination results, all in the caller's transaction (committed when the window closes).
#include "lab/results/kvZuAnalyseReader.h"

#include <QStringList>

namespace kv {
class Progress;
}
namespace kv::fb {
class Transaction;
}

namespace fm_ZuAnalyseImport {

struct TAuswahl {
    QString Name; // relative to the folder
    int Kind = 0;
};

// The files of the chosen kinds in the folder (not in subfolders), by name.
std::vector<TAuswahl> FillFileList(const QString &folder, int kinds);

class TZuAnalyseImport {
public:
    TZuAnalyseImport(kv::fb::Transaction &tr, int job);

    // Imports the files in order, each with its index counted from firstIndex; raises on any failure
    // (the caller rolls back) and on a cancel. Error lines name the files with fewer values stored
    // than read and every line not stored.
    void Import(const QString &folder, const std::vector<TAuswahl> &files, kv::Progress *progress, int firstIndex = 1);
    // One file; returns the values stored.
    int ImportFile(const QString &name, const QByteArray &data, int kind, int index);

    QStringList Fehler;
    int PrintMask = 0; // kinds of which a value was handed on
    int Gespeichert = 0;
    bool Done = false;

private:
    kv::fb::Transaction &tr_;
    int job_;
};

// The remembered choice "Ausgabe als PDF-Datei" of the laboratory.
bool LoadLstArt(kv::fb::Transaction &tr);
void SaveLstArt(kv::fb::Transaction &tr, bool pdf, int job);

} // namespace fm_ZuAnalyseImport
