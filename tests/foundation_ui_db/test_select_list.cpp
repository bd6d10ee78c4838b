// The article list on its selection base: the search box moves to the first article whose number
// begins with the typed text (any case), OK returns the chosen key and cancel none, and the grid's
// column layout is kept per window class.
#include "windows_db.h"

#include "platform/ui/kv_grid.h"

#include <QPushButton>

using namespace kvguitest;
using namespace kvtest;

namespace {
// The three articles are shared by the tests of this class, which only read them.
class SelectListTest : public WindowsDbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(WindowsDbTest);
        // SetUp runs before each test while the database lasts for the whole suite, so the
        // articles are added only when the first of them is still missing.
        if (countArtikel(QStringLiteral("SL-100")) == 0) {
            addArtikel(QStringLiteral("SL-100"), QStringLiteral("Brief"), QStringLiteral("0.70"));
            addArtikel(QStringLiteral("SL-210"), QStringLiteral("Fax"), QStringLiteral("0.30"));
            addArtikel(QStringLiteral("SL-220"), QStringLiteral("E-Mail"), QStringLiteral("0"));
        }
    }
};
TkvSelectList *list(QWidget *w)
{
    return static_cast<TkvSelectList *>(w);
}

TEST_P(SelectListTest, SearchChooseAndCancel)
{
    // "sl-2" fits both SL-210 and SL-220 and has to stop at the first; "Sl-22" leaves only SL-220.
    // The last case finds its article too but cancels, so no key may come back.
    struct Case { QString typed; QString current; bool ok; } cases[] = {
        {QStringLiteral("sl-2"), QStringLiteral("SL-210"), true},
        {QStringLiteral("Sl-22"), QStringLiteral("SL-220"), true},
        {QStringLiteral("SL-1"), QStringLiteral("SL-100"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        OnNextModal<TfmArtikelAuswahl>([&](QWidget *w) {
            TypeInto(list(w)->edSuche(), c.typed);
            EXPECT_EQ(list(w)->Query().FieldByName("NUMMER")->AsString(), c.current);
            // Record numbers count from 1 and grid rows from 0: the second record is row 1.
            EXPECT_EQ(list(w)->Grid()->Model()->CurrentRow(), list(w)->Query().RecNo() - 1) << "the grid follows";
            if (c.typed == QLatin1String("sl-2"))
                KeepPicture(w, QStringLiteral("select_list_artikel"));
            (c.ok ? list(w)->btnOK() : list(w)->btnAbbrechen())->click();
        });
        const std::optional<qint64> chosen = TkvSelectList::Choose<TfmArtikelAuswahl>(db());
        if (c.ok)
            EXPECT_EQ(chosen, idOf(c.current));
        else
            EXPECT_FALSE(chosen.has_value());
    }
}

TEST_P(SelectListTest, ColumnLayoutIsKeptPerWindowClass)
{
    OnNextModal<TfmArtikelAuswahl>([&](QWidget *w) {
        // The window is left by cancel, so the width has to be kept even when nothing was chosen.
        list(w)->Grid()->SetColumnWidth(1, 260);
        list(w)->btnAbbrechen()->click();
    });
    TkvSelectList::Choose<TfmArtikelAuswahl>(db());
    // Starts at 0, so the test also fails if the second handler never runs.
    int width = 0;
    // This is a new window object; the 260 can reach it only through the stored layout.
    OnNextModal<TfmArtikelAuswahl>([&](QWidget *w) {
        width = list(w)->Grid()->ColumnWidth(1);
        list(w)->btnAbbrechen()->click();
    });
    TkvSelectList::Choose<TfmArtikelAuswahl>(db());
    EXPECT_EQ(width, 260);
}

KV_FB_INSTANTIATE(SelectListTest);

} // namespace
