#pragma once
// Tanker files of MAK trucks: fixed lines of 50 characters, headers "1", samples "8".
#include "lab/files/kvTW_FixedWidth.h"

class TCTW_MAK : public TCTWFixedWidth {
public:
    static const TTWFixedLayout Layout;
    TCTW_MAK(TTWLookup &lookup, const TTWSettings &settings, std::vector<TTWRecord> &records, kv::Progress *progress = nullptr)
        : TCTWFixedWidth(Layout, lookup, settings, records, progress)
    {
    }
    static bool Erkennen(const QStringList &lines) { return TCTWFixedWidth::Erkennen(Layout, lines); }
    static TTankwagenClass Class();
};
