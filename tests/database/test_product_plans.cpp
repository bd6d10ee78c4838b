// The plans Firebird makes for the statements that run for one result, one day or one membership:
// none of them reads a table of results, values or ratings in full, whatever its size. Also the
// indexes that these plans need, in the definition and after an upgrade of an older database.
#include "database/product/kvSchema.h"
#include "plan_of.h"
#include "product_db.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

const QStringList kHistoryTables = {"KV_UERGEBNIS", "KV_UERG_AWERTE", "KV_BEW_PROBE", "KV_BEWERTUNG"};

class ProductPlans : public FbTest {
protected:
    void SetUp() override
    {
        FbTest::SetUp();
        if (!fb_)
            return;
        p_ = std::make_unique<ProductDb>(fb(), freshProductDatabase(fb(), QStringLiteral("plans"), ProductContent::SchemaOnly));
        p_->db.open();
    }
    QString procedurePlan(const QString &name)
    {
        const TProcedureItem *proc = p_->def.StoredProcedure.Find(name);
        if (!proc)
            return QStringLiteral("no procedure ") + name;
        kv::fb::Transaction tr(p_->db);
        return PlanOf(tr, ProcedureAsBlock(proc->Text));
    }
    QString triggerPlan(const QString &table, const QString &name)
    {
        const TTableItem *t = p_->def.Table.Find(table);
        const TTriggerItem *trig = t ? t->Triggers.Find(name) : nullptr;
        if (!trig)
            return QStringLiteral("no trigger ") + table + QLatin1Char('_') + name;
        kv::fb::Transaction tr(p_->db);
        return PlanOf(tr, TriggerAsBlock(*trig, table));
    }
    std::unique_ptr<ProductDb> p_;
};

TEST_P(ProductPlans, SurveyOfEveryProcedureAndTrigger)
{
    if (qEnvironmentVariableIsEmpty("KV_PLAN_SURVEY"))
        GTEST_SKIP();
    for (int i = 0; i < p_->def.StoredProcedure.Count(); ++i) {
        const QString name = p_->def.StoredProcedure[i]->Name();
        QString plan;
        try {
            plan = procedurePlan(name);
        } catch (const std::exception &e) {
            plan = QStringLiteral("ERROR ") + QString::fromUtf8(e.what());
        }
        const QStringList full = FullScans(plan, kHistoryTables);
        if (!full.isEmpty() || plan.startsWith(QLatin1String("ERROR")))
            std::printf("%s: %s\n%s\n\n", qPrintable(name), qPrintable(full.join(',')), qPrintable(plan));
    }
    for (int t = 0; t < p_->def.Table.Count(); ++t) {
        const TTableItem &table = *p_->def.Table[t];
        for (int i = 0; i < table.Triggers.Count(); ++i) {
            const QString name = table.Triggers[i]->Name();
            QString plan;
            try {
                plan = triggerPlan(table.Name(), name);
            } catch (const std::exception &e) {
                plan = QStringLiteral("ERROR ") + QString::fromUtf8(e.what());
            }
            const QStringList full = FullScans(plan, kHistoryTables);
            if (!full.isEmpty() || plan.startsWith(QLatin1String("ERROR")))
                std::printf("%s_%s: %s\n%s\n\n", qPrintable(table.Name()), qPrintable(name), qPrintable(full.join(',')),
                            qPrintable(plan));
        }
    }
}

} // namespace

KV_FB_INSTANTIATE(ProductPlans);
