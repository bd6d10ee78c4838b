// The memory table of the forms: empty texts as NULL, the shadow rows and filling from another
// dataset.
#include "database/data/hvs_MemData.h"

#include <gtest/gtest.h>

namespace {

// SetUp only defines the fields and leaves the table closed, because the shadow has to be switched
// on before Open.
struct MemTable : ::testing::Test {
    ThvsMemTable t;
    void SetUp() override
    {
        t.AddField("ID", ftInteger);
        t.AddField("NAME", ftString, 20);
        t.AddField("DOPPELT", ftInteger, 0, fkCalculated);
        // DOPPELT is twice the ID, and stays empty as long as the ID is NULL. It gives the shadow
        // tests a calculated value to follow.
        t.OnCalcFields = [](TDataSet &ds) {
            if (!ds.FieldByName("ID")->IsNull())
                ds.FieldByName("DOPPELT")->SetAsInteger(ds.FieldByName("ID")->AsInteger() * 2);
        };
    }
    void add(int id, const QVariant &name)
    {
        t.Append();
        t.FieldByName("ID")->SetAsInteger(id);
        t.FieldByName("NAME")->SetValue(name);
        t.Post();
    }
};

TEST_F(MemTable, EmptyTextIsPostedAsNullABlankIsKept)
{
    t.Open();
    add(1, "");
    EXPECT_TRUE(t.FieldByName("NAME")->IsNull());
    add(2, " ");
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), " ");
}

TEST_F(MemTable, ShadowKeepsTheLastPostedRow)
{
    t.Open();
    t.SetShadowTable(true);
    EXPECT_EQ(t.Shadow().GetMemData(), nullptr) << "no effect while open";
    t.Close();
    t.SetShadowTable(true);
    t.Open();
    TMemData *sh = t.Shadow().GetMemData();
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->FieldByName("DOPPELT")->FieldKind(), fkData) << "calculated values kept as plain values";
    add(1, "a");
    add(2, QVariant());
    // Each post adds its row to the shadow as well. The second has ID 2, so its DOPPELT is 4.
    ASSERT_EQ(sh->RecordCount(), 2);
    sh->Last();
    EXPECT_EQ(sh->FieldByName("DOPPELT")->AsInteger(), 4);

    // Compare old and new values in BeforePost, the shadow on the same record number.
    QList<bool> unchanged;
    t.BeforePost = [&](TDataSet &ds) {
        // While BeforePost runs, the shadow still holds the values of the last post. It has to be
        // moved to the same record first, or the comparison would read another row.
        sh->SetRecNo(ds.RecNo());
        unchanged = {t.Shadow().FieldUnchanged(*ds.FieldByName("ID")), t.Shadow().FieldUnchanged(*ds.FieldByName("NAME"))};
    };
    t.Edit();
    t.FieldByName("ID")->SetAsInteger(3);
    t.Post();
    // The ID went from 2 to 3, while NAME was NULL before and after.
    EXPECT_EQ(unchanged, QList<bool>({false, true})) << "both NULL counts as unchanged";
    t.Edit();
    t.FieldByName("NAME")->SetAsString("b");
    t.Post();
    EXPECT_EQ(unchanged, QList<bool>({true, false})) << "one NULL counts as changed";
    EXPECT_EQ(sh->FieldByName("NAME")->AsString(), "b");
    EXPECT_EQ(sh->RecordCount(), 2) << "edits update the row of the same RecId";

    // The RecId is read before the delete, since afterwards the current row is another one.
    const QVariant recId = t.RecIdField()->Value();
    // The handler uses sh, which is no longer valid once the table is closed.
    t.BeforePost = nullptr;
    t.Delete();
    EXPECT_EQ(sh->RecordCount(), 1);
    EXPECT_EQ(sh->GetRecNoByFieldValue(recId, "RecId"), -1);
    t.Close();
    EXPECT_EQ(t.Shadow().GetMemData(), nullptr);
    // With no shadow there is nothing to compare with, and the answer is changed.
    EXPECT_FALSE(t.Shadow().FieldUnchanged(*t.FieldByName("ID")));
}

TEST_F(MemTable, LoadFromDataSetKeepsTheSourcePosition)
{
    TMemData src;
    src.AddField("ID", ftInteger);
    src.AddField("NAME", ftString, 20);
    src.AddField("EXTRA", ftFloat);
    src.Open();
    for (int i = 1; i <= 3; ++i) {
        src.Append();
        src.FieldByName("ID")->SetAsInteger(i);
        src.FieldByName("NAME")->SetAsString(QString("n%1").arg(i));
        src.Post();
    }
    src.SetRecNo(2);
    src.Edit();
    // Row 2 is left in editing on purpose: the load has to post it first, and its empty text must
    // arrive as NULL.
    src.FieldByName("NAME")->SetAsString("");
    t.SetShadowTable(true);
    // The target was never opened, so the load opens it. Mode 1 keeps the fields defined in SetUp,
    // which is why EXTRA is not taken over.
    t.LoadFromDataSet(src, 1, true);
    EXPECT_EQ(src.State(), dsBrowse) << "pending edits of the source are posted";
    EXPECT_EQ(src.RecNo(), 2);
    EXPECT_FALSE(src.ControlsDisabled());
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.FindField("EXTRA"), nullptr);
    t.SetRecNo(2);
    EXPECT_TRUE(t.FieldByName("NAME")->IsNull());
    // Calculated fields are worked out for loaded rows too: 2 * 2 = 4.
    EXPECT_EQ(t.FieldByName("DOPPELT")->AsInteger(), 4);
    EXPECT_EQ(t.Shadow().GetMemData()->RecordCount(), 3) << "loaded rows pass the post";

    t.LoadFromDataSet(t, 0, true);
    EXPECT_EQ(t.RecordCount(), 3) << "the table itself as source changes nothing";

    t.SetFiltered(true);
    // The load switches the filter off and replaces the three rows already there, so the count is
    // 3 and not 6.
    t.LoadFromDataSet(src, 0, false);
    EXPECT_FALSE(t.Filtered());
    EXPECT_NE(t.FindField("EXTRA"), nullptr) << "mode 0 copies the structure";
    EXPECT_EQ(t.RecordCount(), 3);
    t.LoadFromDataSet(src, 7, false);
    EXPECT_EQ(t.RecordCount(), 3);
}

} // namespace
