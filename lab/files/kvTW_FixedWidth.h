#pragma once
// Tanker files of fixed-width lines: a header line per tour and a line per sample, each known by its
// length and first character. The makes differ in where the fields stand and in two rules, which
// their layout names; the reading is one.
#include "lab/files/dm_Tankwagen.h"

struct TTWFixedLayout {
    // A field by its first character (counted from 1) and its length; length 0: not in the file.
    struct TField {
        int Pos = 0;
        int Len = 0;
    };
    int LineLength;
    char HeaderMark, SampleMark;
    // the tour's header
    TField Day, Month, Year, Tour, Fahrer, Fahrzeug, Molkerei, Startzeit;
    // a sample
    TField Zeit, Lieferant, Barcode, Menge, Temperatur;
    // A quantity that is no number stops the file (else it counts as none).
    bool MengeRequired;
    // The time of a sample that is dropped still moves the day on (else it is as if it was not there).
    bool DroppedSampleCountsForDay;
};

class TCTWFixedWidth : public TCTankwagen {
public:
    TCTWFixedWidth(const TTWFixedLayout &layout, TTWLookup &lookup, const TTWSettings &settings,
                   std::vector<TTWRecord> &records, kv::Progress *progress = nullptr);
    static bool Erkennen(const TTWFixedLayout &layout, const QStringList &lines);
    void Einlesen(const QStringList &lines) override;

private:
    const TTWFixedLayout &layout_;
};
