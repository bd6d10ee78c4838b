#include "printing/modules/dm_PR_Layouts.h"

#include "database/product/dm_Reorganisation.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "printing/hvsPrint.h"
#include "printing/lists/dm_Liste.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace dm_PR_Layouts {

namespace {

// The standard lists of the supplier, dairy, sample, statistics and organisation modules.
constexpr int kShipped[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                            19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                            37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};

} // namespace

bool Shipped(int listeID) { return std::find(std::begin(kShipped), std::end(kShipped), listeID) != std::end(kShipped); }

bool LoadStandardLayout(int listeID, const QString &guid, QByteArray &report)
{
    if (!Shipped(listeID))
        return false;
    const QString file = TdmListe::ReportFileName(listeID);
    if (!QFileInfo::exists(file))
        throw kv::Exception(QStringLiteral("Die Layoutdatei \"%1\" fehlt").arg(file));
    ThvsPrint p;
    p.SetGUID(guid.trimmed());
    bool own = false;
    try {
        own = p.LoadFromStream(ThvsPrint::TextToBinaryStream(file));
    } catch (const std::exception &e) {
        throw kv::Exception(QStringLiteral("Die Layoutdatei \"%1\" ist beschädigt: %2").arg(file, QString::fromUtf8(e.what())));
    }
    if (!own)
        throw kv::Exception(QStringLiteral("Die Layoutdatei \"%1\" gehört nicht zur Liste %2").arg(file).arg(listeID));
    report = p.SaveToStream();
    return true;
}

void ResaveStoredLayouts(kv::fb::Transaction &tr, int job)
{
    std::vector<std::pair<int, QByteArray>> changed;
    {
        kv::fb::Statement q(tr.database(), tr,
                            QStringLiteral("select ID, REPORT, GUID from KV_LISTE where ART in (2,3) and REPORT is not null order by ID"));
        q.execute();
        while (q.next()) {
            const QByteArray old = q.field(1).asBytes();
            // the layout keeps the list's GUID
            ThvsPrint p;
            if (!q.field(2).isNull())
                p.SetGUID(q.field(2).asString().trimmed());
            try {
                p.LoadFromStream(old);
            } catch (const std::exception &e) {
                throw kv::Exception(QStringLiteral("Das Layout der Liste %1 ist beschädigt: %2").arg(q.field(0).asInteger()).arg(QString::fromUtf8(e.what())));
            }
            const QByteArray now = p.SaveToStream();
            if (now != old)
                changed.emplace_back(q.field(0).asInteger(), now);
        }
    }
    kv::fb::Statement u(tr.database(), tr, QStringLiteral("update KV_LISTE set REPORT=:R, JOB=:JOB where ID=:ID"));
    for (const auto &[id, bytes] : changed) {
        u.param(QStringLiteral("R")).setBytes(bytes);
        u.param(QStringLiteral("JOB")).setInteger(job);
        u.param(QStringLiteral("ID")).setInteger(id);
        u.execute();
    }
}

void Install()
{
    auto &h = dm_Reorganisation::Layouts();
    h.LoadStandardLayout = LoadStandardLayout;
    h.ResaveStoredLayouts = ResaveStoredLayouts;
}

} // namespace dm_PR_Layouts
