/*
 * Checks the dataset through its in-memory implementation: the order of events, cursor moves,
 * pending edits, filter and sort, calculated and lookup fields, master-detail links, and copying
 * between tables. Most tests build a small table whose handlers write each event's name to a log,
 * change it through Append or Edit followed by Post or Cancel, and then compare ids, state or log.
 * Rows are listed through a temporary record scope, so looking at them leaves the current record
 * where it was.
 */
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"

#include <gtest/gtest.h>

namespace {

// A memory table with ID, NAME, MENGE and an event log.
struct Table {
    // Fields and handlers are set up here, but the table stays closed: a test can add more fields
    // and then calls Open itself.
    TMemData ds;
    QStringList log;
    Table()
    {
        ds.AddField("ID", ftInteger);
        ds.AddField("NAME", ftString, 40);
        ds.AddField("MENGE", ftFixed);
        // The handlers keep a pointer to this object and write to its log, so a Table must stay
        // where it was built; a copy's events would end up in the original's log.
        const auto rec = [this](const char *name) {
            return [this, name](TDataSet &) { log << QString::fromLatin1(name); };
        };
        ds.BeforeInsert = rec("BeforeInsert"); ds.AfterInsert = rec("AfterInsert");
        ds.BeforeEdit = rec("BeforeEdit"); ds.AfterEdit = rec("AfterEdit");
        ds.BeforePost = rec("BeforePost"); ds.AfterPost = rec("AfterPost");
        ds.BeforeCancel = rec("BeforeCancel"); ds.AfterCancel = rec("AfterCancel");
        ds.BeforeDelete = rec("BeforeDelete"); ds.AfterDelete = rec("AfterDelete");
        ds.BeforeScroll = rec("BeforeScroll"); ds.AfterScroll = rec("AfterScroll");
        ds.OnNewRecord = rec("OnNewRecord");
        ds.BeforeOpen = rec("BeforeOpen"); ds.AfterOpen = rec("AfterOpen");
        ds.BeforeClose = rec("BeforeClose"); ds.AfterClose = rec("AfterClose");
    }
    // Leaves the new record current and the table in browse state. The events of Append and Post
    // go to the log too, so a test interested in later events empties it first.
    void add(int id, const QString &name, double menge = 0)
    {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(id);
        ds.FieldByName("NAME")->SetAsString(name);
        ds.FieldByName("MENGE")->SetAsFloat(menge);
        ds.Post();
    }
    QStringList ids()
    {
        QStringList out;
        // Each scope makes row i readable for one pass and gives the current record back when it
        // ends. Rows come in view order, so the result reflects sort, filter and master link.
        for (int i = 0; i < ds.RecordCount(); ++i) {
            TDataSet::TRecordScope s(ds, i);
            out << ds.FieldByName("ID")->AsString();
        }
        return out;
    }
    // Hands out the log and empties it, so each call returns only the events since the previous
    // one.
    QStringList take() { QStringList l = log; log.clear(); return l; }
};

TEST(DataSetEvents, OperationsFireTheirEventsInOrder)
{
    Table t;
    t.ds.Open();
    EXPECT_EQ(t.take(), QStringList({"BeforeOpen", "AfterOpen"}));  // empty: no AfterScroll
    struct Case { const char *what; std::function<void(Table &)> op; QStringList events; TDataSetState after; };
    // The rows run in order on one table, each starting from the state the last one left: the
    // delete empties the table, which is why the following Edit inserts. Moving or deleting a row
    // changes what the later ones should expect.
    const Case cases[] = {
        {"append", [](Table &t) { t.ds.Append(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}, dsInsert},
        {"post insert", [](Table &t) { t.ds.FieldByName("ID")->SetAsInteger(1); t.ds.Post(); },
         {"BeforePost", "AfterPost"}, dsBrowse},
        {"edit", [](Table &t) { t.ds.Edit(); }, {"BeforeEdit", "AfterEdit"}, dsEdit},
        {"edit again is nothing", [](Table &t) { t.ds.Edit(); }, {}, dsEdit},
        {"cancel", [](Table &t) { t.ds.Cancel(); }, {"BeforeCancel", "AfterCancel"}, dsBrowse},
        {"next at the end", [](Table &t) { t.ds.Next(); }, {"BeforeScroll", "AfterScroll"}, dsBrowse},
        {"scroll posts a pending edit", [](Table &t) { t.ds.Edit(); t.ds.FieldByName("NAME")->SetAsString("x"); t.ds.First(); },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}, dsBrowse},
        {"delete", [](Table &t) { t.ds.Delete(); },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}, dsBrowse},
        {"edit of an empty table inserts", [](Table &t) { t.ds.Edit(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}, dsInsert},
        {"delete while inserting cancels", [](Table &t) { t.ds.Delete(); }, {"BeforeCancel", "AfterCancel"}, dsBrowse},
        {"close", [](Table &t) { t.ds.Close(); }, {"BeforeClose", "AfterClose"}, dsInactive},
    };
    for (const Case &c : cases) {
        c.op(t);
        // Emptying the log here keeps one operation's events out of the next comparison.
        EXPECT_EQ(t.take(), c.events) << c.what;
        EXPECT_EQ(t.ds.State(), c.after) << c.what;
    }
}

TEST(DataSetEvents, RaisingBeforePostKeepsTheRecordInEditState)
{
    Table t;
    t.ds.Open();
    t.add(1, "a");
    // Replaces the logging handler, and only after the first record is posted, since it would
    // refuse that one as well.
    t.ds.BeforePost = [](TDataSet &) { throw EDatabaseError("nein"); };
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("b");
    EXPECT_THROW(t.ds.Post(), EDatabaseError);
    // The exception leaves Post before anything is stored: the typed "b" is still in the edit
    // buffer and can be corrected, and Cancel brings back "a".
    EXPECT_EQ(t.ds.State(), dsEdit);
    EXPECT_EQ(t.ds.FieldByName("NAME")->AsString(), "b");
    t.ds.Cancel();
    EXPECT_EQ(t.ds.FieldByName("NAME")->AsString(), "a");
}

TEST(DataSetEvents, PostErrorEventDecidesBetweenFailAbortAndRetry)
{
    Table t;
    t.ds.Open();
    t.ds.FieldByName("ID")->Required = true;
    int calls = 0;
    // The first call repairs the record and asks for another try; the second gives up. Without the
    // counter a handler that always retries could loop for ever on a fault it does not repair.
    t.ds.OnPostError = [&](TDataSet &ds, const std::exception &, TDataAction &a) {
        ++calls;
        if (calls == 1) { ds.FieldByName("ID")->SetAsInteger(7); a = daRetry; }
        else a = daAbort;
    };
    t.ds.Append();
    t.ds.Post();  // fails (ID required), handler fills it and retries
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.ds.State(), dsBrowse);
    EXPECT_EQ(t.ds.FieldByName("ID")->AsInteger(), 7);
    t.ds.Append();
    // daAbort turns the failure into EAbort instead of the original error, and the unposted record
    // stays open in insert state.
    EXPECT_THROW(t.ds.Post(), kv::EAbort);
    EXPECT_EQ(t.ds.State(), dsInsert);
}

TEST(DataSetCursor, EofBofRecNoAndMoves)
{
    Table t;
    t.ds.Open();
    // An empty table is at its start and its end at once, so a loop that tests Eof first does not
    // run at all.
    EXPECT_TRUE(t.ds.Eof());
    EXPECT_TRUE(t.ds.Bof());
    for (int i = 1; i <= 3; ++i)
        t.add(i, QString("n%1").arg(i));
    QStringList seen;
    for (t.ds.First(); !t.ds.Eof(); t.ds.Next())
        seen << t.ds.FieldByName("ID")->AsString();
    EXPECT_EQ(seen, QStringList({"1", "2", "3"}));
    // Running past the end sets Eof but leaves the last record current.
    EXPECT_EQ(t.ds.RecNo(), 3);
    t.ds.SetRecNo(2);
    EXPECT_EQ(t.ds.FieldByName("ID")->AsInteger(), 2);
    // MoveBy returns the distance really covered: from record 2 only one step back is possible, so
    // -5 gives -1.
    EXPECT_EQ(t.ds.MoveBy(-5), -1);
    EXPECT_TRUE(t.ds.Bof());
    // Insert puts the new record before the current one.
    t.ds.SetRecNo(2);
    t.ds.Insert();
    t.ds.FieldByName("ID")->SetAsInteger(9);
    t.ds.Post();
    EXPECT_EQ(t.ids(), QStringList({"1", "9", "2", "3"}));
    EXPECT_EQ(t.ds.RecNo(), 2);
}

TEST(DataSetCursor, ViewsSeeTheNewRecordAtItsPlace)
{
    Table t;
    t.ds.Open();
    t.add(1, "a");
    t.add(2, "b");
    // DisplayCount includes a record that is being inserted and not yet posted, so this lists what
    // a grid would show at that moment.
    const auto rows = [&] {
        QStringList out;
        for (int i = 0; i < t.ds.DisplayCount(); ++i) {
            TDataSet::TRecordScope s(t.ds, i);
            out << t.ds.FieldByName("NAME")->AsString();
        }
        return out;
    };
    t.ds.Append();
    t.ds.FieldByName("NAME")->SetAsString("neu");
    EXPECT_EQ(rows(), QStringList({"a", "b", "neu"}));
    // The index counts from 0, while RecNo counts from 1.
    EXPECT_EQ(t.ds.ActiveIndex(), 2);
    t.ds.Cancel();
    t.ds.First();
    t.ds.Insert();
    t.ds.FieldByName("NAME")->SetAsString("vorn");
    EXPECT_EQ(rows(), QStringList({"vorn", "a", "b"}));
    EXPECT_EQ(t.ds.ActiveIndex(), 0);
    t.ds.Post();
    t.ds.Last();
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("B");
    // The pending value appears in its row before Post; the other rows come from the stored
    // records.
    EXPECT_EQ(rows(), QStringList({"vorn", "a", "B"}));
    {
        // Row 7 does not exist. Its fields read as null instead of raising, and the end of the
        // scope returns to the record being edited with its pending "B" intact.
        TDataSet::TRecordScope outside(t.ds, 7);
        EXPECT_TRUE(t.ds.FieldByName("NAME")->IsNull());
    }
    EXPECT_EQ(t.ds.FieldByName("NAME")->AsString(), "B");
}

TEST(DataSetCursor, BookmarksLocateAndLookup)
{
    Table t;
    t.ds.Open();
    t.add(1, "Müller", 1.5);
    t.add(2, "Meier", 2);
    t.add(3, "mayer", 3);
    t.ds.SetRecNo(2);
    const TBookmark b = t.ds.GetBookmark();
    t.ds.First();
    EXPECT_TRUE(t.ds.BookmarkValid(b));
    t.ds.GotoBookmark(b);
    EXPECT_EQ(t.ds.FieldByName("ID")->AsInteger(), 2);

    struct Case { QString fields; QVariant values; TLocateOptions opt; int id; };
    // An id of 0 means that no record may match. loPartialKey alone still respects case: "ma"
    // finds "mayer", "Ma" finds nothing. Several fields are separated by semicolons and take a
    // list of values in the same order.
    const Case cases[] = {
        {"NAME", "Meier", 0, 2},
        {"NAME", "meier", 0, 0},
        {"NAME", "meier", loCaseInsensitive, 2},
        {"NAME", "Ma", loPartialKey, 0},
        {"NAME", "ma", loPartialKey, 3},
        {"ID;NAME", QVariantList{3, "mayer"}, 0, 3},
        {"ID", "3", 0, 3},          // text converted to the field type
        {"MENGE", 1.5, 0, 1},
        {"ID", QVariant(), 0, 0},
    };
    for (const Case &c : cases) {
        // Starting from the first record each time makes RecNo 1 the proof that a failed search
        // did not move the cursor.
        t.ds.First();
        EXPECT_EQ(t.ds.Locate(c.fields, c.values, c.opt), c.id != 0) << c.fields.toStdString();
        if (c.id)
            EXPECT_EQ(t.ds.FieldByName("ID")->AsInteger(), c.id);
        else
            EXPECT_EQ(t.ds.RecNo(), 1) << "a failed Locate does not move";
    }
    t.ds.First();
    // Lookup reads a value from another record without going there; no match gives an invalid
    // variant.
    EXPECT_EQ(t.ds.Lookup("ID", 3, "NAME").toString(), "mayer");
    EXPECT_EQ(t.ds.RecNo(), 1);
    EXPECT_FALSE(t.ds.Lookup("ID", 4, "NAME").isValid());

    t.ds.GotoBookmark(b);
    t.ds.Delete();
    // A bookmark dies with its record, so it has to be tested with BookmarkValid before use; going
    // to a dead one raises.
    EXPECT_FALSE(t.ds.BookmarkValid(b));
    EXPECT_THROW(t.ds.GotoBookmark(b), EDatabaseError);
    // a record added after the delete takes its room but is another record
    t.ds.Append();
    t.ds.FieldByName("ID")->SetAsInteger(4);
    t.ds.Post();
    EXPECT_NE(t.ds.GetBookmark(), b);
    EXPECT_FALSE(t.ds.BookmarkValid(b));
    EXPECT_TRUE(t.ds.FieldByName("NAME")->IsNull()) << "nothing of the deleted record is left";
    EXPECT_EQ(t.ids(), (QStringList{"1", "3", "4"}));
}

TEST(DataSetView, FilterAndSortKeepTheCurrentRecordWherePossible)
{
    Table t;
    t.ds.Open();
    t.add(1, "b", 3);
    t.add(2, "a", 1);
    t.add(3, "c", 2);
    // Sorting changes the order of the view: by NAME a, b, c gives ids 2, 1, 3, and by MENGE
    // descending 3, 2, 1 gives 1, 3, 2.
    t.ds.SetSortedField("NAME");
    EXPECT_EQ(t.ids(), QStringList({"2", "1", "3"}));
    t.ds.SetSortedField("MENGE", true);
    EXPECT_EQ(t.ids(), QStringList({"1", "3", "2"}));
    // A posted change moves the record to its sorted place and keeps it current.
    t.ds.Locate("ID", 2);
    t.ds.Edit();
    // The new 9 is the largest MENGE, so record 2 goes from last place to first on Post.
    t.ds.FieldByName("MENGE")->SetAsFloat(9);
    t.ds.Post();
    EXPECT_EQ(t.ids(), QStringList({"2", "1", "3"}));
    EXPECT_EQ(t.ds.FieldByName("ID")->AsInteger(), 2);

    // An empty field name ends the sorting and the records return to the order in which they were
    // added.
    t.ds.SetSortedField("");
    // The handler decides record by record: MENGE is now 3, 9 and 2, so only ids 1 and 2 pass. It
    // takes effect with SetFiltered.
    t.ds.OnFilterRecord = [](TDataSet &ds, bool &accept) { accept = ds.FieldByName("MENGE")->AsFloat() > 2; };
    t.ds.SetFiltered(true);
    EXPECT_EQ(t.ids(), QStringList({"1", "2"}));
    // A record that no longer passes the filter leaves the view when posted.
    t.ds.First();
    t.ds.Edit();
    t.ds.FieldByName("MENGE")->SetAsFloat(0);
    t.ds.Post();
    EXPECT_EQ(t.ids(), QStringList({"2"}));
    t.ds.SetFiltered(false);
    // The filter only hid the records; all three are still stored.
    EXPECT_EQ(t.ds.RecordCount(), 3);
}

TEST(DataSetFields, CalculatedAndLookupFields)
{
    // Declared before the table that looks values up in it, so it is destroyed after that table.
    TMemData names;
    names.AddField("ID", ftInteger);
    names.AddField("TEXT", ftString, 20);
    names.Open();
    for (auto [id, text] : {std::pair{1, "eins"}, std::pair{2, "zwei"}}) {
        names.Append();
        names.FieldByName("ID")->SetAsInteger(id);
        names.FieldByName("TEXT")->SetAsString(text);
        names.Post();
    }
    Table t;
    TField *doppelt = t.ds.AddField("DOPPELT", ftFloat, 0, fkCalculated);
    TField *text = t.ds.AddField("TEXT", ftString, 20, fkLookup);
    // The value of KeyFields in this table is searched in LookupKeyFields of the other one, and
    // LookupResultField of the match is shown: ID 2 gives "zwei".
    text->LookupDataSet = &names;
    text->LookupKeyFields = "ID";
    text->LookupResultField = "TEXT";
    text->KeyFields = "ID";
    int calcs = 0;
    // The dataset is in dsCalcFields while this runs, which is what allows the write to DOPPELT;
    // the same write from outside raises, as the last line of the test shows.
    t.ds.OnCalcFields = [&](TDataSet &ds) {
        ++calcs;
        EXPECT_EQ(ds.State(), dsCalcFields);
        ds.FieldByName("DOPPELT")->SetAsFloat(ds.FieldByName("MENGE")->AsFloat() * 2);
    };
    t.ds.Open();
    t.add(2, "x", 1.25);
    EXPECT_DOUBLE_EQ(doppelt->AsFloat(), 2.5);
    EXPECT_EQ(text->AsString(), "zwei");
    // In edit state the calculated values follow each change.
    t.ds.Edit();
    t.ds.FieldByName("MENGE")->SetAsFloat(4);
    t.ds.FieldByName("ID")->SetAsInteger(1);
    // Both derived fields are already up to date before Post: 4 * 2 is 8, and ID 1 now finds
    // "eins". Cancel takes them back with their sources.
    EXPECT_DOUBLE_EQ(doppelt->AsFloat(), 8);
    EXPECT_EQ(text->AsString(), "eins");
    t.ds.Cancel();
    EXPECT_DOUBLE_EQ(doppelt->AsFloat(), 2.5);
    // Only that the handler ran is checked; how often values are recalculated is left open.
    EXPECT_GT(calcs, 0);
    // Sort and Locate work on calculated fields.
    t.add(1, "y", 0.5);
    t.ds.SetSortedField("DOPPELT");
    EXPECT_EQ(t.ids(), QStringList({"1", "2"}));
    EXPECT_TRUE(t.ds.Locate("TEXT", "zwei"));
    EXPECT_THROW(doppelt->SetAsFloat(1), EDatabaseError);
}

TEST(DataSetFields, TextFormatsEventsValidationAndRequired)
{
    Table t;
    TField *datum = t.ds.AddField("DATUM", ftDate);
    t.ds.Open();
    TField *menge = t.ds.FieldByName("MENGE");
    TField *name = t.ds.FieldByName("NAME");
    // DisplayFormat shapes the text shown, EditFormat the text offered for editing: 1234.5 reads
    // "1.234,50" in one and "1234,5" in the other.
    menge->DisplayFormat = "#,##0.00";
    menge->EditFormat = "0.####";
    datum->DisplayFormat = "dd.mm.yyyy";
    // This record stays unposted to the end of the test, so every assignment below goes to the
    // insert buffer.
    t.ds.Append();
    t.ds.FieldByName("ID")->SetText("12");
    menge->SetText("1234,5");
    datum->SetText("03.06.2017");
    EXPECT_EQ(menge->DisplayText(), "1.234,50");
    EXPECT_EQ(menge->Text(), "1234,5");
    EXPECT_EQ(menge->AsFixed().raw(), 12345000);
    EXPECT_EQ(datum->DisplayText(), "03.06.2017");
    EXPECT_EQ(datum->AsDate(), QDate(2017, 6, 3));
    // Text that cannot be converted raises and leaves the former value 12 in place.
    EXPECT_THROW(t.ds.FieldByName("ID")->SetText("zwölf"), EDatabaseError);
    EXPECT_EQ(t.ds.FieldByName("ID")->AsInteger(), 12);
    // Empty text clears a number field to null, not to zero.
    menge->SetText("");
    EXPECT_TRUE(menge->IsNull());

    name->SetAsString("12");
    EXPECT_EQ(name->AsInteger(), 12);
    name->SetAsString("zwölf");
    EXPECT_THROW(name->AsInteger(), EDatabaseError);
    // The flag separates the two uses: DisplayText asks with true, Text with false. AsString
    // bypasses the handler and returns the stored value.
    name->OnGetText = [](TField &f, QString &s, bool display) { s = (display ? "D:" : "E:") + f.AsString(); };
    // SetText leaves storing to this handler, which writes through SetAsString; calling SetText in
    // here would enter the handler again.
    name->OnSetText = [](TField &f, const QString &s) { f.SetAsString(s.toUpper()); };
    name->SetText("abc");
    EXPECT_EQ(name->AsString(), "ABC");
    EXPECT_EQ(name->DisplayText(), "D:ABC");
    EXPECT_EQ(name->Text(), "E:ABC");

    // OnValidate sees the new value; raising keeps the old one.
    name->OnValidate = [](TField &f) { if (f.AsString() == "BAD") throw EDatabaseError("ungültig"); };
    EXPECT_THROW(name->SetAsString("BAD"), EDatabaseError);
    EXPECT_EQ(name->AsString(), "ABC");

    int focused = 0;
    // A link on NAME stands in for an edit control, to show that a failed required check asks the
    // control of that field for the focus.
    TDataSource src(&t.ds);
    TFieldDataLink link;
    link.FieldName = "NAME";
    link.OnFocusControl = [&](TField *) { ++focused; };
    link.SetDataSource(&src);
    name->Required = true;
    name->Clear();
    // Caught by hand rather than with EXPECT_THROW because the message, which names the field, is
    // checked as well.
    try {
        t.ds.Post();
        FAIL() << "required field";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Feld 'NAME' muss einen Wert haben");
    }
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(t.ds.State(), dsInsert);
}

TEST(DataSetMasterDetail, DetailFollowsTheMaster)
{
    TMemData master;
    master.AddField("ID", ftInteger);
    master.Open();
    for (int id : {1, 2}) {
        master.Append();
        master.FieldByName("ID")->SetAsInteger(id);
        master.Post();
    }
    Table detail;
    detail.ds.AddField("KOPF", ftInteger);
    detail.ds.Open();
    // Details 10 and 12 belong to master 1, detail 11 to master 2.
    for (auto [id, kopf] : {std::pair{10, 1}, std::pair{11, 2}, std::pair{12, 1}}) {
        detail.ds.Append();
        detail.ds.FieldByName("ID")->SetAsInteger(id);
        detail.ds.FieldByName("KOPF")->SetAsInteger(kopf);
        detail.ds.Post();
    }
    TDataSource ms(&master);
    detail.ds.MasterFields = "ID";
    detail.ds.DetailFields = "KOPF";
    master.First();
    // Connecting the source applies the link at once: only rows whose KOPF equals the master's
    // current ID remain in view.
    detail.ds.SetMasterSource(&ms);
    EXPECT_EQ(detail.ids(), QStringList({"10", "12"}));
    detail.take();
    master.Next();
    EXPECT_EQ(detail.ids(), QStringList({"11"}));
    // The change of master reaches the detail as a single scroll; it is not closed and opened
    // again.
    EXPECT_EQ(detail.take(), QStringList({"BeforeScroll", "AfterScroll"}));
    // A pending detail edit is posted before the master moves.
    detail.ds.Edit();
    detail.ds.FieldByName("NAME")->SetAsString("geändert");
    // The detail's edit is still open here. Moving the master must post it first, because the
    // edited row leaves the view with the old master.
    master.First();
    EXPECT_EQ(detail.ds.State(), dsBrowse);
    master.Last();
    EXPECT_EQ(detail.ds.FieldByName("NAME")->AsString(), "geändert");
    master.Close();
    // A closed master has no current record, so no detail row matches; without a master source all
    // three are back.
    EXPECT_EQ(detail.ds.RecordCount(), 0);
    detail.ds.SetMasterSource(nullptr);
    EXPECT_EQ(detail.ds.RecordCount(), 3);
    {
        // The source is destroyed at the end of this block while the detail still refers to it.
        // The Refresh below would use a dangling pointer if the link were kept.
        TDataSource gone(&master);
        detail.ds.SetMasterSource(&gone);
    }
    EXPECT_EQ(detail.ds.MasterSource(), nullptr) << "a master source that goes away is forgotten";
    detail.ds.Refresh();
    EXPECT_EQ(detail.ds.RecordCount(), 3);
}

TEST(MemData, RecIdLoadCopyAndRecordNumbers)
{
    Table src;
    src.ds.Open();
    src.add(5, "a");
    src.add(6, "b");
    src.add(7, "c");
    // RecId is a field the table adds itself, numbering records from 1 in the order of adding; the
    // last one added is current.
    EXPECT_EQ(src.ds.FieldByName("RecId")->AsInteger(), 3);
    // The value comes first, the field name second. The result is a record number counted from 1,
    // or -1 if nothing matches.
    EXPECT_EQ(src.ds.GetRecNoByFieldValue(6, "ID"), 2);
    EXPECT_EQ(src.ds.GetRecNoByFieldValue(8, "ID"), -1);

    TMemData copy;
    copy.CopyFromDataSet(src.ds);
    // The copy takes over the structure too: ID, NAME and MENGE plus RecId make four fields.
    ASSERT_EQ(copy.FieldCount(), 4);
    EXPECT_EQ(copy.RecordCount(), 3);
    copy.Last();
    EXPECT_EQ(copy.FieldByName("NAME")->AsString(), "c");
    EXPECT_EQ(copy.RecIdField()->AsInteger(), 3);

    TMemData rows;
    rows.AddField("NAME", ftString, 10);
    rows.AddField("EXTRA", ftInteger);
    // Unlike the copy, loading keeps the fields defined here and fills those whose names match.
    // EXTRA has no counterpart in the source and stays null.
    rows.LoadFromDataSet(src.ds);
    EXPECT_EQ(rows.RecordCount(), 3);
    rows.First();
    EXPECT_EQ(rows.FieldByName("NAME")->AsString(), "a");
    EXPECT_TRUE(rows.FieldByName("EXTRA")->IsNull());
    rows.Edit();
    // RecId cannot be written even in edit state, since the table assigns it.
    EXPECT_THROW(rows.RecIdField()->SetAsInteger(9), EDatabaseError);
    rows.Cancel();
    rows.Close();
    rows.Open();
    rows.Append();
    EXPECT_EQ(rows.RecIdField()->AsInteger(), 1) << "numbering restarts with each opening";
}

} // namespace
