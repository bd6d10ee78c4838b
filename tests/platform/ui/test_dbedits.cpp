// Bound editors over a memory table: what they show follows the cursor, what the user changes
// goes into the field through edit state.
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {
struct Bound : ::testing::Test {
    TMemData ds, kinds;
    TDataSource src{&ds};
    void SetUp() override
    {
        kinds.AddField(QStringLiteral("ID"), ftInteger);
        kinds.AddField(QStringLiteral("TEXT"), ftString, 20);
        kinds.Open();
        for (auto [id, text] : {std::pair{1, "Milch"}, std::pair{2, "Rahm"}}) {
            kinds.Append();
            kinds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            kinds.FieldByName(QStringLiteral("TEXT"))->SetAsString(QString::fromLatin1(text));
            kinds.Post();
        }
        ds.AddField(QStringLiteral("ART"), ftInteger);
        ds.AddField(QStringLiteral("BEMERKUNG"), ftMemo);
        ds.AddField(QStringLiteral("MONAT"), ftDate);
        ds.AddField(QStringLiteral("AKTIV"), ftSmallint);
        ds.Open();
        for (int art : {1, 2}) {
            ds.Append();
            ds.FieldByName(QStringLiteral("ART"))->SetAsInteger(art);
            ds.FieldByName(QStringLiteral("AKTIV"))->SetAsInteger(art == 1 ? 1 : 0);
            ds.Post();
        }
        ds.First();
    }
};

TEST_F(Bound, LookupComboShowsTheListAndStoresTheKey)
{
    kvui::TkvDBComboBox cb;
    cb.SetDataField(QStringLiteral("ART"));
    cb.SetLookup(&kinds, QStringLiteral("ID"), QStringLiteral("TEXT"));
    cb.SetDataSource(&src);
    EXPECT_EQ(cb.currentText(), QStringLiteral("Milch"));
    ds.Next();
    EXPECT_EQ(cb.currentText(), QStringLiteral("Rahm"));
    cb.setCurrentIndex(1);
    emit cb.activated(1);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ART"))->AsInteger(), 1);
    ds.Cancel();
    EXPECT_EQ(cb.currentText(), QStringLiteral("Rahm")) << "cancel shows the stored value again";
}

TEST_F(Bound, MemoCheckBoxAndMonth)
{
    kvui::TkvDBMemo memo;
    kvui::TkvDBCheckBox aktiv(QStringLiteral("Aktiv"));
    aktiv.ValueChecked = 1;
    aktiv.ValueUnchecked = 0;
    kvui::TkvDBMonthEdit monat;
    memo.SetDataField(QStringLiteral("BEMERKUNG"));
    aktiv.SetDataField(QStringLiteral("AKTIV"));
    monat.SetDataField(QStringLiteral("MONAT"));
    for (kvui::TkvDataAware *e : std::initializer_list<kvui::TkvDataAware *>{&memo, &aktiv, &monat})
        e->SetDataSource(&src);
    EXPECT_TRUE(aktiv.isChecked());

    memo.setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_EQ(ds.State(), dsEdit) << "typing starts the edit";
    aktiv.click();
    monat.setText(QStringLiteral("3/26"));
    emit monat.textEdited(monat.text());
    ds.Post(); // the editors write what is still pending
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BEMERKUNG"))->AsString(), QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("AKTIV"))->AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("MONAT"))->AsDateTime().date(), QDate(2026, 3, 1));
    EXPECT_EQ(monat.text(), QStringLiteral("03/26"));

    ds.Next();
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    EXPECT_EQ(monat.text(), QString());
    EXPECT_EQ(ds.State(), dsBrowse) << "showing another record starts no edit";
}

TEST_F(Bound, ReadOnlyFieldRefusesTyping)
{
    kvui::TkvDBEdit ed;
    ed.SetDataField(QStringLiteral("ART"));
    ed.SetDataSource(&src);
    ds.FieldByName(QStringLiteral("ART"))->ReadOnly = true;
    ed.Binding().Reload();
    EXPECT_TRUE(ed.isReadOnly());
    ed.setText(QStringLiteral("7"));
    emit ed.textEdited(ed.text());
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ed.text(), QStringLiteral("1"));
}

// A line edit set read-only anywhere (a window's header, a result page, a bound field or data set
// that cannot be changed, a field table's column) leaves the Tab order and takes it back once it
// can be typed in again; a click still reaches it. The edit of a spin box keeps its box's own
// rule, a search box chosen from by keys keeps its stop.
TEST_F(Bound, ReadOnlyLineEditsTakeNoTabStop)
{
    QLineEdit plain;
    plain.setReadOnly(true);
    EXPECT_FALSE(plain.focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(plain.focusPolicy() & Qt::ClickFocus);
    plain.setReadOnly(false);
    EXPECT_EQ(plain.focusPolicy(), Qt::StrongFocus);

    kvui::TkvDBEdit ed;
    ed.SetDataField(QStringLiteral("ART"));
    ed.SetDataSource(&src);
    EXPECT_TRUE(ed.focusPolicy() & Qt::TabFocus);
    ds.FieldByName(QStringLiteral("ART"))->ReadOnly = true;
    ed.Binding().Reload();
    EXPECT_FALSE(ed.focusPolicy() & Qt::TabFocus) << "a field read-only for now";
    ds.FieldByName(QStringLiteral("ART"))->ReadOnly = false;
    ed.Binding().Reload();
    EXPECT_EQ(ed.focusPolicy(), Qt::StrongFocus) << "the field can be changed again";

    kvui::TkvDBEdit shown;
    shown.Binding().EditorReadOnly = true;
    shown.SetDataField(QStringLiteral("ART"));
    shown.SetDataSource(&src);
    EXPECT_FALSE(shown.focusPolicy() & Qt::TabFocus) << "a column of the field table that only shows";

    kvui::TkvDBDateEdit day;
    day.SetDataField(QStringLiteral("MONAT"));
    day.SetDataSource(&src);
    EXPECT_TRUE(day.focusPolicy() & Qt::TabFocus);
    ds.FieldByName(QStringLiteral("MONAT"))->ReadOnly = true;
    day.Binding().Reload();
    EXPECT_FALSE(day.focusPolicy() & Qt::TabFocus) << "a date that cannot be changed";
    ds.FieldByName(QStringLiteral("MONAT"))->ReadOnly = false;

    QLineEdit search;
    search.setProperty(kvui::ChosenByKeysProperty, true);
    search.setReadOnly(true);
    EXPECT_TRUE(search.focusPolicy() & Qt::TabFocus) << "a search box read-only for typing is chosen from by keys";

    QSpinBox spin;
    spin.setReadOnly(true);
    QLineEdit *inner = spin.findChild<QLineEdit *>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->focusPolicy(), Qt::StrongFocus);
}

// Escape in a bound edit takes back only what was typed, and keeps the record being entered (a
// parameter form lost its record and stayed open); the next Escape goes to the window.
TEST_F(Bound, EscapeTakesBackTheTypingThenClosesTheWindow)
{
    QDialog dlg;
    auto *ed = new kvui::TkvDBEdit(&dlg);
    ed->SetDataField(QStringLiteral("ART"));
    ed->SetDataSource(&src);
    ds.Append();
    ds.FieldByName(QStringLiteral("ART"))->SetAsInteger(7);
    dlg.show();
    ed->setFocus();
    QApplication::processEvents();
    ed->setText(QStringLiteral("8"));
    emit ed->textEdited(QStringLiteral("8"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(ed, &esc);
    EXPECT_EQ(ed->text(), QStringLiteral("7"));
    EXPECT_EQ(ds.State(), dsInsert) << "the record being entered stays";
    EXPECT_TRUE(dlg.isVisible());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(ed, &again);
    EXPECT_FALSE(dlg.isVisible()) << "the window closes as its Cancel does";
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// A window that closes an edit to typing (a value its dairy does not take over) keeps it closed
// whatever record is shown; the binding closes only an edit without its field, and opens again only
// what it closed itself.
TEST_F(Bound, AnEditTheWindowDisabledStaysDisabledAsRecordsChange)
{
    kvui::TkvDBNumberEdit ed;
    ed.SetDataField(QStringLiteral("ART"));
    ed.SetDataSource(&src);
    ASSERT_TRUE(ed.isEnabled());
    ed.setEnabled(false);
    ds.Next();
    EXPECT_FALSE(ed.isEnabled()) << "another record";
    ds.Edit();
    ds.FieldByName(QStringLiteral("ART"))->SetAsInteger(5);
    ds.Post();
    EXPECT_FALSE(ed.isEnabled()) << "a changed record";
    ds.Close();
    ds.Open();
    ds.Append();
    EXPECT_FALSE(ed.isEnabled()) << "the data set opened again with a new record";
    ds.Cancel();

    kvui::TkvDBEdit closed;
    closed.SetDataField(QStringLiteral("ART"));
    ds.Close();
    closed.SetDataSource(&src);
    EXPECT_FALSE(closed.isEnabled()) << "no record to show";
    ds.Open();
    EXPECT_TRUE(closed.isEnabled()) << "its field found";
}

// What the program says through Qt's messages from its making until Stop().
class Said {
public:
    Said()
    {
        lines().clear();
        before_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { lines() << m; });
    }
    ~Said() { Stop(); }
    QStringList Stop()
    {
        if (!stopped_)
            qInstallMessageHandler(before_);
        stopped_ = true;
        return lines();
    }

private:
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler before_ = nullptr;
    bool stopped_ = false;
};

// An edit whose open dataset has no column of its name is a window declared wrong: the program
// says so, naming the field and the window, instead of quietly greying the edit.
TEST_F(Bound, AnEditWithoutItsColumnIsReportedNotGreyed)
{
    Said capture;
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Probe"));
    auto *missing = new kvui::TkvDBEdit(&dlg);
    missing->SetDataField(QStringLiteral("FEHLT"));
    missing->SetDataSource(&src);
    ds.Next();
    const QStringList said = capture.Stop();
    EXPECT_TRUE(missing->isEnabled());
    EXPECT_TRUE(missing->Binding().NoColumn());
    EXPECT_EQ(said, QStringList{QStringLiteral("Feld \"FEHLT\" fehlt in der Datenmenge des Fensters \"Probe\" (QDialog)")})
        << "said once, naming the field and the window";
}

// So is a grid column whose open dataset lacks its field: it would show an empty column.
TEST_F(Bound, AGridColumnWithoutItsColumnIsReported)
{
    Said capture;
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Probe"));
    auto *grid = new kvui::TkvGrid(&dlg);
    grid->SetDataSource(&src);
    grid->SetColumns({kvui::TkvColumn(QStringLiteral("ART")), kvui::TkvColumn(QStringLiteral("FEHLT"))});
    ds.Next();
    ds.Close();
    ds.Open();
    const QStringList said = capture.Stop();
    EXPECT_EQ(grid->Model()->FieldsWithoutColumn(), QStringList{QStringLiteral("FEHLT")});
    EXPECT_EQ(said, QStringList{QStringLiteral("Spalte \"FEHLT\" fehlt in der Datenmenge des Fensters \"Probe\" (QDialog)")})
        << "said once, naming the field and the window";
}

} // namespace

// What is typed into a bound edit is written whole or refused with a message that says what the
// field wants; nothing is cut without a word.
TEST(BoundTexts, TypedTextsAreWrittenWholeOrRefusedSayingWhy)
{
    struct Case {
        const char *field;
        const char *typed;
        const char *stored;  // null: refused
        const char *says;
    };
    const Case cases[] = {
        {"PLZ", "24937", "24937", nullptr},
        {"PLZ", "DK-6330", "DK-6330", nullptr},
        {"PLZ", "Flensburg", nullptr, "'Flensburg' ist zu lang: höchstens 8 Zeichen"},
        {"MONATE", "12", "12", nullptr},
        {"MONATE", "LT", nullptr, "'LT' ist keine ganze Zahl"},
        {"WERT", "LT", nullptr, "'LT' ist keine gültige Zahl"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TMemData ds;
        ds.AddField(QStringLiteral("PLZ"), ftString, 8);
        ds.AddField(QStringLiteral("MONATE"), ftInteger);
        ds.AddField(QStringLiteral("WERT"), ftFloat);
        ds.Open();
        ds.Append();
        TDataSource src{&ds};
        kvui::TkvDBEdit ed;
        ed.SetDataField(QString::fromLatin1(c.field));
        ed.SetDataSource(&src);
        ed.setText(QString::fromUtf8(c.typed));
        emit ed.textEdited(ed.text());
        QString said;
        try {
            ds.Post();
        } catch (const kv::Exception &e) {
            said = e.message();
        }
        if (c.stored) {
            EXPECT_EQ(said, QString());
            EXPECT_EQ(ds.FieldByName(QString::fromLatin1(c.field))->AsString(), QString::fromUtf8(c.stored));
        } else {
            EXPECT_EQ(said, QString::fromUtf8(c.says));
            EXPECT_EQ(ed.text(), QString::fromUtf8(c.typed)) << "the text stays to be put right";
        }
    }
}
