#pragma once
// Tanker files of DICO trucks: fixed lines of 46 characters, headers "A", samples "C".
#include "lab/files/kvTW_FixedWidth.h"

class TCTW_DICO : public TCTWFixedWidth {
public:
    static const TTWFixedLayout Layout;
    TCTW_DICO(TTWLookup &lookup, const TTWSettings &settings, std::vector<TTWRecord> &records, kv::Progress *progress = nullptr)
        : TCTWFixedWidth(Layout, lookup, settings, records, progress)
    {
    }
    static bool Erkennen(const QStringList &lines) { return TCTWFixedWidth::Erkennen(Layout, lines); }
    static TTankwagenClass Class();
};
