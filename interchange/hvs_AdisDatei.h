#pragma once
// The system's ADIS data dictionary: every ADIS file the programs write is one of these.
#include "interchange/hvs_AdisCustomObjects.h"

namespace hvs_AdisDatei {

class ThvsAdisDatei final : public hvs_AdisCustomObjects::ThvsCustomAdisDatei {
public:
    ThvsAdisDatei();

protected:
    void DefineEntities() override;
};

} // namespace hvs_AdisDatei
