/*
 * Supplies the column layout that the fixed-width reader works from, and the entry that registers
 * this reader.
 */
#include "lab/files/kvTW_DICO.h"

// Each pair is a start column counted from 1 and a length: Tour {2, 4} covers columns 2 to 5.
const TTWFixedLayout TCTW_DICO::Layout = {
    .LineLength = 46, .HeaderMark = 'A', .SampleMark = 'C',
    .Day = {22, 2}, .Month = {24, 2}, .Year = {43, 2}, .Tour = {2, 4}, .Fahrer = {6, 4}, .Fahrzeug = {10, 4},
    .Molkerei = {14, 4}, .Startzeit = {26, 4},
    .Zeit = {2, 4}, .Lieferant = {13, 6}, .Barcode = {33, 8}, .Menge = {20, 6}, .Temperatur = {},
    .MengeRequired = true, .DroppedSampleCountsForDay = true,
};

TTankwagenClass TCTW_DICO::Class()
{
    return {QStringLiteral("TCTW_DICO"), &TCTW_DICO::Erkennen,
            [](TTWLookup &l, const TTWSettings &s, std::vector<TTWRecord> &r, kv::Progress *p) -> std::unique_ptr<TCTankwagen> {
                return std::make_unique<TCTW_DICO>(l, s, r, p);
            }};
}
