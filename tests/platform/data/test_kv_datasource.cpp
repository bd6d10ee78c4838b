/*
 * Checks how a dataset's events travel through a data source to the links attached to it. The
 * fixture wires an in-memory dataset to a source and the source to a recording link; the tests
 * then drive the dataset and compare what was heard, or what a field link wrote and showed. Taking
 * the log also empties it, so an expectation covers just the events since the previous take.
 */
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"

#include <gtest/gtest.h>

namespace {

// Records what a grid-like observer hears.
struct Recorder : TDataLink {
    QStringList heard;
protected:
    void ActiveChanged() override { heard << "active"; }
    void EditingChanged() override { heard << "editing"; }
    void DataSetChanged() override { heard << "changed"; }
    void DataSetScrolled(int d) override { heard << QString("scrolled %1").arg(d); }
    // A null field stands for the whole record; otherwise the entry carries the field's name, as
    // in "field NAME".
    void RecordChanged(TField *f) override { heard << (f ? "field " + f->FieldName() : QString("record")); }
    void UpdateData() override { heard << "update"; }
};

struct Fixture : ::testing::Test {
    // Members are destroyed in reverse order: the recorder first, then the source, then the
    // dataset.
    TMemData ds;
    TDataSource src;
    Recorder rec;
    void SetUp() override
    {
        ds.AddField("ID", ftInteger);
        ds.AddField("NAME", ftString, 20);
        src.SetDataSet(&ds);
        rec.SetDataSource(&src);
        rec.heard.clear();
    }
    void add(int id)
    {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(id);
        ds.Post();
    }
    QStringList take() { QStringList l = rec.heard; rec.heard.clear(); return l; }
};

TEST_F(Fixture, LinksHearStateScrollAndFieldChanges)
{
    ds.Open();
    EXPECT_EQ(take().first(), "active");
    add(1);
    add(2);
    take();
    ds.First();
    EXPECT_EQ(take(), QStringList({"changed"}));
    ds.Next();
    EXPECT_EQ(take(), QStringList({"scrolled 1"}));
    ds.Edit();
    EXPECT_EQ(take(), QStringList({"editing", "record"}));
    ds.FieldByName("NAME")->SetAsString("x");
    EXPECT_EQ(take(), QStringList({"field NAME"}));
    ds.Post();
    // The write request comes first, so editors can hand over their text before the record is
    // stored and the state changes.
    EXPECT_EQ(take(), QStringList({"update", "editing", "changed"}));
    ds.Close();
    EXPECT_EQ(take(), QStringList({"active"}));
}

TEST_F(Fixture, DisabledControlsHearOneChangeAtTheEnd)
{
    ds.Open();
    take();
    // Disabling nests: after two calls, the first EnableControls below still leaves the links
    // silent.
    ds.DisableControls();
    ds.DisableControls();
    for (int i = 0; i < 5; ++i)
        add(i);
    ds.First();
    ds.EnableControls();
    // Still disabled once: only the editors' write requests of the posts went through.
    EXPECT_EQ(take(), QStringList(5, "update"));
    ds.Append();
    ds.EnableControls();
    // The Append made while disabled is reported now, as one state event and one data event.
    EXPECT_EQ(take(), QStringList({"editing", "changed"}));
}

TEST_F(Fixture, FieldLinkWritesPendingTextBeforePostAndFollowsItsField)
{
    ds.Open();
    add(1);
    TFieldDataLink edit;
    edit.FieldName = "NAME";
    QString shown;
    QString typed;
    edit.OnRecordChanged = [&](TField *) { shown = edit.Field() ? edit.Field()->DisplayText() : QString(); };
    edit.OnUpdateData = [&] { edit.Field()->SetText(typed); };
    edit.SetDataSource(&src);
    // Typing: the editor asks for edit state, marks itself modified; Post makes it write.
    ASSERT_TRUE(edit.Edit());
    typed = "neu";
    edit.Modified();
    ds.FieldByName("ID")->SetAsInteger(5);   // another field: the editor keeps its text
    EXPECT_TRUE(edit.IsModified());
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "neu");
    EXPECT_EQ(shown, "neu");
    // AutoEdit off: the editor cannot start editing.
    src.AutoEdit = false;
    EXPECT_FALSE(edit.Edit());
    EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(Fixture, DestroyingEitherSideDetaches)
{
    auto other = std::make_unique<TMemData>();
    other->AddField("X", ftInteger);
    other->Open();
    src.SetDataSet(other.get());
    take();
    // The source outlives this dataset, so its pointer must turn null instead of dangling; the
    // block below checks the same for a link that outlives its source.
    other.reset();
    EXPECT_EQ(src.DataSet(), nullptr);
    {
        TDataSource temp(&ds);
        rec.SetDataSource(&temp);
    }
    EXPECT_EQ(rec.DataSource(), nullptr);
}

} // namespace
