#pragma once
// Tanker files of DICO trucks: fixed lines of 46 characters, headers "A", samples "C".
#include "lab/files/dm_Tankwagen.h"

class TCTW_DICO : public TCTankwagen {
public:
    using TCTankwagen::TCTankwagen;
    static bool Erkennen(const QStringList &lines);
    void Einlesen(const QStringList &lines) override;
    static TTankwagenClass Class();
};
