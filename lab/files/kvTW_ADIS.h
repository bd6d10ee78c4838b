#pragma once
// Tanker files in ADIS: the value lines of entity 884510.
#include "lab/files/dm_Tankwagen.h"

class TCTW_Adis : public TCTankwagen {
public:
    using TCTankwagen::TCTankwagen;
    static bool Erkennen(const QStringList &lines);
    void Einlesen(const QStringList &lines) override;
    static TTankwagenClass Class();
};
