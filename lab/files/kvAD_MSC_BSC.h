#pragma once
// Files of the MSC/BSC analysers: a 384-byte header (two styles) and 14-byte value records.
#include "lab/files/dm_Labordaten.h"

class TCAD_MSC_BSC : public TCLabordaten {
public:
    using TCLabordaten::TCLabordaten;
    static bool Erkennen(const QByteArray &data, TLabLookup &lookup);
    void Einlesen(const QByteArray &data) override;
    static TLabordatenClass Class();
};
