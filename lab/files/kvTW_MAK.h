#pragma once
// Tanker files of MAK trucks: fixed lines of 50 characters, headers "1", samples "8".
#include "lab/files/dm_Tankwagen.h"

class TCTW_MAK : public TCTankwagen {
public:
    using TCTankwagen::TCTankwagen;
    static bool Erkennen(const QStringList &lines);
    void Einlesen(const QStringList &lines) override;
    static TTankwagenClass Class();
};
