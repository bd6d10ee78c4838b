#pragma once
// The organisation print module: the master-data list of addresses (all dairies, information
// recipients or supplier memberships, one address, or the active suppliers of one dairy).
#include "printing/modules/dm_PR_Base.h"

class TdmPR_Organisation : public TdmPR_Base {
public:
    TdmPR_Organisation();

    ThvsFIBQuery &qAdressen;
    ThvsPrint prStammdaten;

    void Prepare(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck);
    void SetParameter(int address, int listeID, int typ, int auswTyp);

private:
    int address_ = 0;
    int typ_ = 0;
    int auswTyp_ = 0;
};

namespace dm_PR_Organisation {
// The address selection by chosen type (2 dairies, 3 supplier memberships, 4 information recipients).
QString AdressenSelect(int address, int typ, int auswTyp);
void PrintStammdaten(const TPrParameter &param);
void RegisterPrintRoutines();
} // namespace dm_PR_Organisation
