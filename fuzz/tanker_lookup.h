/*
 * Answers two lookup interfaces without keeping state. Results are computed from the arguments or
 * come from a fixed table, so a repeated question gets the same answer. The fuzz input thus
 * decides whether a reader meets no match, one or two.
 */
#pragma once
// Lookups of the file readers without a database: memberships and barcodes made up from the
// numbers asked for, so that every path of the readers is reachable.
#include "lab/files/dm_Labordaten.h"
#include "lab/files/dm_Tankwagen.h"

class FuzzTWLookup : public TTWLookup {
public:
    std::vector<TLiefRow> FindLief(int nummer, int molkerei) override
    {
        std::vector<TLiefRow> rows;
        // With molkerei 0, nummer 10 gives one row {10, 7} and 11 gives {11, 8} and {12, 7};
        // multiples of 3 and negative numbers give none.
        for (int i = 0; i < (nummer % 3); ++i)
            rows.push_back({nummer + i, molkerei > 0 ? molkerei : 7 + (nummer + i) % 2});
        return rows;
    }
    std::optional<int> FindBarcode(const QString &text) override
    {
        if (text.size() > 10 || text.endsWith(QLatin1Char('9')))
            return std::nullopt;
        // The mask and the + 1 keep the result within 1 to 65536, never 0.
        return int(qHash(text) & 0xffff) + 1;
    }
};

class FuzzLabLookup : public TLabLookup {
public:
    QHash<QString, int> CodeList() override
    {
        return {{QStringLiteral("#01"), 1}, {QStringLiteral("#02"), 2}, {QStringLiteral("#05"), 8},
                {QStringLiteral("#06"), 5}, {QStringLiteral("#DD"), 7}, {QStringLiteral("#09"), 10},
                {QStringLiteral("#69"), 22}, {QStringLiteral("#64"), 24}, {QStringLiteral("#66"), 25},
                {QStringLiteral("#F3"), 27}, {QStringLiteral("#FF"), 28}, {QStringLiteral("#08"), 30},
                {QStringLiteral("#0A"), 18}, {QStringLiteral("#D9"), 4}, {QStringLiteral("#77"), 0}};
    }
    std::optional<TBarcodeRow> FindBarcode(const QString &text) override
    {
        if (text.endsWith(QLatin1Char('9')))
            return std::nullopt;
        return TBarcodeRow{int(qHash(text) & 0xff), text.size() % 2 ? 2 : 1};
    }
};
