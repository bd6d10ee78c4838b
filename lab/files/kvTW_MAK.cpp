/*
 * Holds one truck make's line format as data and offers it for registration by name, leaving
 * recognition and reading to the fixed-width base.
 */
#include "lab/files/kvTW_MAK.h"

// Positions count from 1, so a header has its month in characters 24 and 25, right before the day
// in 26 and 27.
const TTWFixedLayout TCTW_MAK::Layout = {
    .LineLength = 50, .HeaderMark = '1', .SampleMark = '8',
    .Day = {26, 2}, .Month = {24, 2}, .Year = {37, 2}, .Tour = {2, 4}, .Fahrer = {6, 4}, .Fahrzeug = {10, 4},
    .Molkerei = {20, 4}, .Startzeit = {28, 4},
    .Zeit = {8, 4}, .Lieferant = {2, 6}, .Barcode = {12, 8}, .Menge = {26, 6}, .Temperatur = {23, 3},
    .MengeRequired = false, .DroppedSampleCountsForDay = false,
};

TTankwagenClass TCTW_MAK::Class()
{
    return {QStringLiteral("TCTW_MAK"), &TCTW_MAK::Erkennen,
            [](TTWLookup &l, const TTWSettings &s, std::vector<TTWRecord> &r, kv::Progress *p) -> std::unique_ptr<TCTankwagen> {
                return std::make_unique<TCTW_MAK>(l, s, r, p);
            }};
}
