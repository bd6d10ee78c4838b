// Dataset helpers of the forms.
#include "database/data/hvs_dbtools.h"
#include "platform/data/kv_datasource.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

// Every test starts with one posted row: ID 1, NAME Milch and MENGE NULL.
struct DbTools : ::testing::Test {
    TMemData ds;
    TField *id, *name, *menge;
    void SetUp() override
    {
        id = ds.AddField("ID", ftInteger);
        name = ds.AddField("NAME", ftString, 20);
        menge = ds.AddField("MENGE", ftFixed);
        ds.Open();
        ds.Append();
        id->SetAsInteger(1);
        name->SetAsString("Milch");
        ds.Post();
    }
};

TEST_F(DbTools, DuplicateRecordLeavesOutTheListedFields)
{
    // The copy stays in insert state, so the caller can fill in the omitted key before posting.
    hvs_dbtools::DuplicateRecord(ds, {id});
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_TRUE(id->IsNull());
    EXPECT_EQ(name->AsString(), "Milch");
    EXPECT_TRUE(menge->IsNull());
    EXPECT_EQ(ds.RecIdField()->AsInteger(), 2) << "a record of its own";
    hvs_dbtools::PostIfEditing(ds);
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(DbTools, RequiredAndNullChecksReportTheFirstFieldInListOrder)
{
    ds.Edit();
    name->Clear();
    EXPECT_TRUE(hvs_dbtools::AllFieldsNull({name, menge}));
    EXPECT_FALSE(hvs_dbtools::AllFieldsNull({id, menge}));
    // A data link on MENGE stands in for an edit control and notes whether it is asked to take the
    // focus.
    TDataSource src(&ds);
    TFieldDataLink edit;
    edit.FieldName = "MENGE";
    bool focused = false;
    edit.OnFocusControl = [&](TField *) { focused = true; };
    edit.SetDataSource(&src);
    try {
        // ID has a value, MENGE and NAME are both NULL. MENGE comes first in the list and is the
        // one reported.
        hvs_dbtools::CheckRequiredFields({id, menge, name});
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Feld 'MENGE' muss einen Wert haben");
    }
    EXPECT_TRUE(focused);
    // The failed check leaves the record in editing so the user can go on. Cancelling then brings
    // back Milch, and a second cancel outside editing does nothing.
    EXPECT_TRUE(hvs_dbtools::IsEditing(ds));
    hvs_dbtools::CancelIfEditing(ds);
    EXPECT_EQ(name->AsString(), "Milch");
    EXPECT_NO_THROW(hvs_dbtools::CancelIfEditing(ds));
}

TEST_F(DbTools, EmptyStringsAndSameValues)
{
    ds.Edit();
    name->SetAsString("   ");
    hvs_dbtools::EmptyStringsToNull(ds);
    EXPECT_TRUE(name->IsNull());
    ds.Post();
    TMemData other;
    TField *o = other.AddField("MENGE", ftFixed);
    other.Open();
    other.Append();
    // Two NULL values count as the same, NULL and 1.5 do not.
    EXPECT_TRUE(hvs_dbtools::SameFieldValue(*menge, *o));
    o->SetAsFloat(1.5);
    EXPECT_FALSE(hvs_dbtools::SameFieldValue(*menge, *o));
    ds.Edit();
    // The text is read with a decimal comma, so "1,5" equals the 1.5 set as a number in the other
    // dataset.
    menge->SetAsString("1,5");
    EXPECT_TRUE(hvs_dbtools::SameFieldValue(*menge, *o));
    EXPECT_TRUE(hvs_dbtools::InArray(3, {1, 2, 3}));
    EXPECT_FALSE(hvs_dbtools::InArray(4, {1, 2, 3}));
}

TEST_F(DbTools, ReopenRunsThroughTheInstalledWaitForm)
{
    int waits = 0;
    // The runner must call work, or the dataset would not be reopened.
    hvs_dbtools::WaitFormRunner() = [&](const hvs_dbtools::TWorkProc &work) { ++waits; work(); };
    QObject form;
    hvs_dbtools::ReopenDataSet(ds, &form);
    // Removed again because the lambda refers to the local counter.
    hvs_dbtools::WaitFormRunner() = nullptr;
    EXPECT_EQ(waits, 1);
    // Reopening closes the table first, and a memory table has no source to read its rows from
    // again.
    EXPECT_EQ(ds.RecordCount(), 0) << "a memory table comes back empty";
    hvs_dbtools::ReopenAndAppend(ds);
    EXPECT_EQ(ds.State(), dsInsert);
    hvs_dbtools::CloseDataSets({&ds});
    EXPECT_FALSE(ds.Active());
    hvs_dbtools::OpenDataSet(ds);
    EXPECT_TRUE(ds.Active());
}

} // namespace
