/*
 * Edits the display styles held in dmDB->AnzeigeFarben through an in-memory table, one row per
 * entry that has a style. Loading copies the live styles into the rows; grid, colour buttons and
 * the reset action then change only these rows. Saving writes every row's style in the page's own
 * transaction and updates the live styles after the commit, so a failed or cancelled save leaves
 * them as they were. The flag setting_ marks changes made by the code itself, so that field and
 * button handlers react only to the user.
 */
#include "shell/settings/ui/fr_Anzeige.h"

#include "database/data/hvs_dbtools.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_colorbutton.h"
#include "platform/ui/kv_grid.h"
#include "shell/settings/kvEinstellungen.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QVBoxLayout>

// Band 0 "Hintergrund", band 1 "Schrift".
const kvui::TkvFieldTable TfrAnzeige::Fields = {
    {.FieldName = "ID", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "NAME", .Caption = "Name", .DataType = ftString, .Size = 60, .Width = 330, .ReadOnly = true},
    {.FieldName = "AKTIV", .Caption = "Aktiv", .DataType = ftBoolean, .Editor = kvui::TkvEditorKind::CheckBox, .Width = 45},
    {.FieldName = "FARBE_HG_DEFAULT", .Caption = "Vorgabe", .DataType = ftBoolean, .Editor = kvui::TkvEditorKind::CheckBox,
     .Width = 55, .Band = 0},
    {.FieldName = "FARBE_HG", .Caption = "Farbe", .DataType = ftInteger, .Width = 70, .ReadOnly = true, .Band = 0},
    {.FieldName = "FARBE_TEXT_DEFAULT", .Caption = "Vorgabe", .DataType = ftBoolean,
     .Editor = kvui::TkvEditorKind::CheckBox, .Width = 55, .Band = 1},
    {.FieldName = "FARBE_TEXT", .Caption = "Farbe", .DataType = ftInteger, .Width = 70, .ReadOnly = true, .Band = 1},
    {.FieldName = "FETT", .Caption = "Fett", .DataType = ftBoolean, .Editor = kvui::TkvEditorKind::CheckBox, .Width = 45,
     .Band = 1},
};

// Needs dmDB, whose database the transaction uses. The table starts empty; its rows come with
// LoadSettings.
TfrAnzeige::TfrAnzeige(QWidget *owner) : TfrcEinstellungen(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    kvui::CreateFields(Fields, memEinst);
    memEinst.Open();
    dsEinst.SetDataSet(&memEinst);
    OwnDataSets << &memEinst;
    for (const char *f : {"AKTIV", "FARBE_HG_DEFAULT", "FARBE_HG", "FARBE_TEXT_DEFAULT", "FARBE_TEXT", "FETT"})
        memEinst.FieldByName(QString::fromLatin1(f))->OnChange = [this](TField &field) { fieldChanged(field); };
    // The two colour buttons are not bound to the table, so they have to follow the current row by
    // hand.
    memEinst.AfterScroll = [this](TDataSet &) { showColors(); };

    auto *gb = new QGroupBox(QStringLiteral(" Anzeige "), this);
    auto *tb = new QToolBar(gb);
    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actStandard = tb->addAction(QStringLiteral("Standardwerte"));
    actStandard->setToolTip(QStringLiteral("Standardwerte setzten"));
    actSpeichern = tb->addAction(QStringLiteral("Speichern"));
    connect(actStandard, &QAction::triggered, this, kvui::Slot([this] { StandardExecute(); }));
    connect(actSpeichern, &QAction::triggered, this, kvui::Slot([this] { hvs_dbtools::PostIfEditing(memEinst); }));
    grid = new kvui::TkvGrid(gb);
    grid->SetDataSource(&dsEinst);
    grid->SetBands({{QString()}, {QStringLiteral("Hintergrund")}, {QStringLiteral("Schrift")}});
    QList<kvui::TkvColumn> cols = kvui::GridColumns(Fields);
    // The field table counts from "Hintergrund" = 0, but the grid has an unnamed band in front.
    // FARBE_HG therefore moves from band 0 to 1 and FARBE_TEXT from 1 to 2.
    for (kvui::TkvColumn &c : cols)
        c.Band += 1;
    grid->SetColumns(cols);
    // the colour cells show their colour
    grid->SetCellStyle([this](int, const QString &field, kvui::TkvCellStyle &style) {
        if (field == QLatin1String("FARBE_HG") || field == QLatin1String("FARBE_TEXT")) {
            const QColor c = dm_DB_ui::ToQColor(memEinst.FieldByName(field)->AsInteger());
            // Text and background get the same colour, which hides the colour's number in the
            // cell.
            style.Background = c;
            style.Foreground = c;
        } else if (field == QLatin1String("NAME")) {
            // The name serves as a preview of the style, with its background, text colour and
            // weight.
            style.Background = dm_DB_ui::ToQColor(memEinst.FieldByName(QStringLiteral("FARBE_HG"))->AsInteger());
            style.Foreground = dm_DB_ui::ToQColor(memEinst.FieldByName(QStringLiteral("FARBE_TEXT"))->AsInteger());
            style.Bold = memEinst.FieldByName(QStringLiteral("FETT"))->AsBoolean();
        }
    });
    btnFarbeHG = new kvui::TkvColorButton(gb);
    btnFarbeText = new kvui::TkvColorButton(gb);
    auto pick = [this](const char *field) {
        return kvui::Slot([this, field](const QColor &c) {
            // showColors sets the buttons under setting_; without this test, merely moving to
            // another row would put that row into edit mode.
            if (setting_ || memEinst.IsEmpty())
                return;
            // The row must be in edit mode before the value is set, because fieldChanged ignores
            // every other state and the "Vorgabe" flag would not follow the picked colour.
            memEinst.Edit();
            memEinst.FieldByName(QString::fromLatin1(field))->SetAsInteger(dm_DB_ui::FromQColor(c));
        });
    };
    connect(btnFarbeHG, &kvui::TkvColorButton::colorChanged, this, pick("FARBE_HG"));
    connect(btnFarbeText, &kvui::TkvColorButton::colorChanged, this, pick("FARBE_TEXT"));
    auto *colors = new QHBoxLayout;
    colors->addWidget(new QLabel(QStringLiteral("Hintergrund"), gb));
    colors->addWidget(btnFarbeHG);
    colors->addSpacing(16);
    colors->addWidget(new QLabel(QStringLiteral("Schrift"), gb));
    colors->addWidget(btnFarbeText);
    colors->addStretch();
    auto *gl = new QVBoxLayout(gb);
    gl->addWidget(tb);
    gl->addWidget(grid);
    gl->addLayout(colors);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(gb);
}

TfrAnzeige::~TfrAnzeige()
{
    // The source lets go of the table while both still exist.
    dsEinst.SetDataSet(nullptr);
    Tr.rollbackIfActive();
}

void TfrAnzeige::LoadSettings()
{
    // Filling the rows is no user change, so the handlers stay quiet until the end of the load.
    QScopedValueRollback<bool> guard(setting_, true);
    memEinst.DisableControls();
    // Declared after the setting_ guard and so run before it: the controls come back, also after
    // an exception, while setting_ is still true.
    const auto enable = qScopeGuard([this] { memEinst.EnableControls(); });
    memEinst.EmptyTable();
    for (const TAnzeigeFarbeRec &e : dmDB->AnzeigeFarben) {
        if (!e.Style)
            continue;
        const TcxStyle &s = *e.Style;
        memEinst.Append();
        memEinst.FieldByName(QStringLiteral("ID"))->SetAsInteger(e.ID);
        memEinst.FieldByName(QStringLiteral("NAME"))->SetAsString(e.Caption);
        memEinst.FieldByName(QStringLiteral("AKTIV"))->SetValue(s.Tag == 1);
        // A default background is shown as clWindow with its flag set; SaveSettings turns that
        // pair back into clDefault.
        const bool hgDefault = s.Color == clDefault;
        memEinst.FieldByName(QStringLiteral("FARBE_HG_DEFAULT"))->SetValue(hgDefault);
        memEinst.FieldByName(QStringLiteral("FARBE_HG"))->SetAsInteger(hgDefault ? clWindow : s.Color);
        // The text counts as default only if the weight also matches the entry's design: for an
        // entry with Fett true, a clWindowText style that is not bold loads with the flag off.
        memEinst.FieldByName(QStringLiteral("FARBE_TEXT_DEFAULT"))->SetValue(s.FontColor == clWindowText && s.Bold == e.Fett);
        memEinst.FieldByName(QStringLiteral("FARBE_TEXT"))->SetAsInteger(s.FontColor);
        memEinst.FieldByName(QStringLiteral("FETT"))->SetValue(s.Bold);
        memEinst.Post();
    }
    memEinst.First();
    showColors();
}

void TfrAnzeige::showColors()
{
    // Saves and restores the former value, so a call from LoadSettings, where setting_ is already
    // true, does not end the caller's protection.
    QScopedValueRollback<bool> guard(setting_, true);
    btnFarbeHG->setColor(dm_DB_ui::ToQColor(memEinst.FieldByName(QStringLiteral("FARBE_HG"))->AsInteger()));
    btnFarbeText->setColor(dm_DB_ui::ToQColor(memEinst.FieldByName(QStringLiteral("FARBE_TEXT"))->AsInteger()));
}

// Keeps each "Vorgabe" flag and the values it covers consistent: a colour of one's own or a
// changed weight clears the flag, and ticking the flag brings back the default values.
void TfrAnzeige::fieldChanged(TField &field)
{
    if (setting_ || memEinst.State() != dsEdit)
        return;
    {
    // Stops the writes below from calling this handler again. Ticking FARBE_TEXT_DEFAULT sets FETT
    // to false; unguarded, that change would reach the FETT branch and clear the flag just ticked.
    QScopedValueRollback<bool> guard(setting_, true);
    const QString name = field.FieldName().toUpper();
    TField *hgDefault = memEinst.FieldByName(QStringLiteral("FARBE_HG_DEFAULT"));
    TField *textDefault = memEinst.FieldByName(QStringLiteral("FARBE_TEXT_DEFAULT"));
    // clWindow is what a default background looks like in the row, so setting it does not clear
    // the flag.
    if (name == QLatin1String("FARBE_HG") && field.AsInteger() != clWindow)
        hgDefault->SetValue(false);
    else if (name == QLatin1String("FARBE_HG_DEFAULT") && field.AsBoolean())
        memEinst.FieldByName(QStringLiteral("FARBE_HG"))->SetAsInteger(clWindow);
    else if (name == QLatin1String("FARBE_TEXT") && field.AsInteger() != clWindowText)
        textDefault->SetValue(false);
    else if (name == QLatin1String("FARBE_TEXT_DEFAULT") && field.AsBoolean()) {
        memEinst.FieldByName(QStringLiteral("FARBE_TEXT"))->SetAsInteger(clWindowText);
        memEinst.FieldByName(QStringLiteral("FETT"))->SetValue(false);
    } else if (name == QLatin1String("FETT"))
        textDefault->SetValue(false);
    }
    showColors();
}

// Puts the current row back to its entry's designed values. The row stays in edit mode, and
// nothing is stored before SaveSettings.
void TfrAnzeige::StandardExecute()
{
    if (memEinst.IsEmpty())
        return;
    const int id = memEinst.FieldByName(QStringLiteral("ID"))->AsInteger();
    for (const TAnzeigeFarbeRec &e : dmDB->AnzeigeFarben) {
        if (e.ID != id)
            continue;
        // The values are taken from the design as a set and must not adjust each other: with Fett
        // true and TextFarbe clWindowText, setting the text flag would otherwise switch FETT off
        // again.
        QScopedValueRollback<bool> guard(setting_, true);
        memEinst.Edit();
        // A freshly made record supplies the designed state; SaveSettings measures deviations
        // against the same value.
        memEinst.FieldByName(QStringLiteral("AKTIV"))->SetValue(TAnzeigeFarbeRec().Aktiv);
        memEinst.FieldByName(QStringLiteral("FETT"))->SetValue(e.Fett);
        memEinst.FieldByName(QStringLiteral("FARBE_HG_DEFAULT"))->SetValue(e.Farbe == clDefault);
        memEinst.FieldByName(QStringLiteral("FARBE_HG"))->SetAsInteger(e.Farbe == clDefault ? clWindow : e.Farbe);
        memEinst.FieldByName(QStringLiteral("FARBE_TEXT_DEFAULT"))->SetValue(e.TextFarbe == clWindowText);
        memEinst.FieldByName(QStringLiteral("FARBE_TEXT"))->SetAsInteger(e.TextFarbe);
    }
    showColors();
}

void TfrAnzeige::SaveSettings()
{
    // A row still being edited would otherwise keep its last changes out of the save.
    hvs_dbtools::PostIfEditing(memEinst);
    const bool designedAktiv = TAnzeigeFarbeRec().Aktiv;
    struct TNew {
        TAnzeigeFarbeRec *Entry;
        TcxStyle Style;
        bool StdFarbe, StdTextFarbe;
    };
    // Holds pointers into dmDB->AnzeigeFarben, so that list must not be changed before the final
    // loop has run.
    QList<TNew> changes;
    const int job = dmDB->GetAnmeldung(1);
    try {
        memEinst.First();
        while (!memEinst.Eof()) {
            const int id = memEinst.FieldByName(QStringLiteral("ID"))->AsInteger();
            for (TAnzeigeFarbeRec &e : dmDB->AnzeigeFarben) {
                if (e.ID != id || !e.Style)
                    continue;
                // The style is copied, and all changes below go to the copy; the live style stays
                // untouched while the save can still fail.
                TNew n{&e, *e.Style, memEinst.FieldByName(QStringLiteral("FARBE_HG_DEFAULT"))->AsBoolean(),
                       memEinst.FieldByName(QStringLiteral("FARBE_TEXT_DEFAULT"))->AsBoolean()};
                TcxStyle &s = n.Style;
                s.Tag = memEinst.FieldByName(QStringLiteral("AKTIV"))->AsBoolean() ? 1 : 0;
                const TColor hg = memEinst.FieldByName(QStringLiteral("FARBE_HG"))->AsInteger();
                // Either sign of a default gives clDefault: the flag, or the colour clWindow even
                // with the flag off. Any other colour is stored as picked.
                s.Color = n.StdFarbe || hg == clWindow ? clDefault : hg;
                // The two text colours differ only in the default case, where TextColor is
                // clDefault; a colour of one's own goes into both.
                if (n.StdTextFarbe) {
                    s.FontColor = clWindowText;
                    s.TextColor = clDefault;
                } else {
                    s.FontColor = memEinst.FieldByName(QStringLiteral("FARBE_TEXT"))->AsInteger();
                    s.TextColor = s.FontColor;
                }
                s.Bold = memEinst.FieldByName(QStringLiteral("FETT"))->AsBoolean();
                s.HasFont = true;
                kvEinstellungen::SaveAnzeigeStyle(Tr, s, e, designedAktiv, job);
                changes << n;
            }
            memEinst.Next();
        }
        // One commit for all rows: if any row fails, none is stored, and the caller gets the
        // exception after the rollback.
        Tr.commitIfActive();
    } catch (...) {
        Tr.rollbackIfActive();
        throw;
    }
    // only what is stored becomes live
    for (const TNew &n : changes) {
        *n.Entry->Style = n.Style;
        // The entry's flags change together with its style, so both describe the same stored
        // state.
        n.Entry->StdFarbe = n.StdFarbe;
        n.Entry->StdTextFarbe = n.StdTextFarbe;
    }
}

// The live styles need no restoring, since only a committed save changes them.
void TfrAnzeige::CancelSettings()
{
    hvs_dbtools::CancelIfEditing(memEinst);
    Tr.rollbackIfActive();
}
