/*
 * Translates the data module's stored colours and styles into Qt palettes, fonts and cell styles,
 * and connects the non-visual layers to real dialogs and lists. Colours pass through one
 * conversion whose invalid result means "not set", so callers keep the existing colour or use a
 * fallback. Style lookups go through the global dmDB; the helpers that read it check it for null
 * first. The two install functions only store callbacks, so they must run before the events or
 * messages they serve.
 */
#include "database/dm/ui/dm_DB_ui.h"
#include "database/data/kvMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsCX_Tools.h"
#include "foundation/ui/hvsCxListe.h"
#include "platform/ui/kv_fieldtable.h"

#include <QApplication>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPalette>

namespace dm_DB_ui {

namespace {
// Indexes without a case of their own fall back to the window colour: 15 gives Button, while 7
// gives Window.
QPalette::ColorRole roleOf(int index)
{
    switch (index) {
    case 5: return QPalette::Base;            // window
    case 8: return QPalette::Text;            // window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;          // button face
    case 18: return QPalette::ButtonText;
    case 24: return QPalette::ToolTipBase;     // info background
    case 23: return QPalette::ToolTipText;
    default: return QPalette::Window;
    }
}
} // namespace

// System colours are resolved against the application palette at the time of the call, so a colour
// already converted does not follow a later palette change.
QColor ToQColor(TColor c)
{
    if (c == clDefault || c == clNone)
        return QColor();
    if (dm_DB::IsSystemColor(c))
        return QApplication::palette().color(roleOf(dm_DB::SystemColorIndex(c)));
    return QColor::fromRgba(dm_DB::ColorToArgb(c));
}

// Not a full inverse of ToQColor: clNone comes back as clDefault, and a system colour as the plain
// colour it resolved to.
TColor FromQColor(const QColor &c)
{
    if (!c.isValid())
        return clDefault;
    return dm_DB::ArgbToColor(c.rgba());
}

void ApplyEditStyle(QWidget *editor, const TcxStyle &style)
{
    if (!editor)
        return;
    QPalette p = editor->palette();
    if (const QColor bg = ToQColor(style.Color); bg.isValid())
        p.setColor(QPalette::Base, bg);
    // TextColor wins; FontColor counts only while TextColor is clDefault. CellStyle has no such
    // fallback.
    const TColor text = style.TextColor != clDefault ? style.TextColor : style.FontColor;
    if (const QColor fg = ToQColor(text); fg.isValid())
        p.setColor(QPalette::Text, fg);
    editor->setPalette(p);
    // Without a font in the style, the editor keeps its own bold and underline; with one, both are
    // set or cleared.
    if (style.HasFont) {
        QFont f = editor->font();
        f.setBold(style.Bold);
        f.setUnderline(style.Underline);
        editor->setFont(f);
    }
}

void SetReadOnlyStyle(QWidget *editor)
{
    if (!editor || !dmDB)
        return;
    hvsCX_Tools::SetReadOnlyColors(editor, ToQColor(dmDB->srGrid.Style(QStringLiteral("syNotReadOnly")).Color),
                                   ToQColor(dmDB->srGrid.Style(QStringLiteral("syReadOnly")).Color));
}

// Reaches line edits at any depth below each container; null containers are skipped.
void SetEditsReadOnly(const QList<QWidget *> &containers, const QList<QWidget *> &leaveOut, bool readOnly, bool styled)
{
    for (QWidget *c : containers) {
        if (!c)
            continue;
        for (QLineEdit *e : c->findChildren<QLineEdit *>()) {
            if (leaveOut.contains(e))
                continue;
            e->setReadOnly(readOnly);
            // A read-only edit drops out of the Tab order but can still be clicked, to select and
            // copy its text. Unlocking sets StrongFocus, whatever policy the edit had before.
            e->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
            if (styled)
                SetReadOnlyStyle(e);
        }
    }
}

void SetContainerReadOnly(QWidget *container, const QList<QWidget *> &leaveOut, bool readOnly)
{
    SetEditsReadOnly({container}, leaveOut, readOnly, true);
}

kvui::TkvCellStyle CellStyle(const TcxStyle &style)
{
    kvui::TkvCellStyle out;
    out.Background = ToQColor(style.Color);
    out.Foreground = ToQColor(style.TextColor);
    out.Bold = style.HasFont && style.Bold;
    return out;
}

QColor GridColor(const QString &style, const QColor &fallback)
{
    if (dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(style))
            if (const QColor c = ToQColor(s->Color); c.isValid())
                return c;
    return fallback;
}

// The fallback replaces only a missing background, and bold can add to the style's bold but not
// remove it.
kvui::TkvCellStyle GridCellStyle(const QString &style, const QColor &fallback, bool bold)
{
    kvui::TkvCellStyle s;
    if (dmDB)
        if (const TcxStyle *st = dmDB->srGrid.Find(style))
            s = CellStyle(*st);
    if (!s.Background.isValid())
        s.Background = fallback;
    s.Bold = s.Bold || bold;
    return s;
}

// The parent owns the edit; edits only refers to it, and a second row for the same field replaces
// the first one's entry there.
QLineEdit *AddShownRow(QFormLayout *form, QWidget *parent, const QString &field, const QString &caption,
                       QHash<QString, QLineEdit *> &edits)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("ed") + field);
    // filled by hand, not bound: it names its field as a bound editor does
    kvui::ShowsField(e, field);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (dmDB)
        SetReadOnlyStyle(e);
    edits.insert(field, e);
    form->addRow(caption + QLatin1Char(':'), e);
    return e;
}

void InstallListStyles()
{
    // The styles are looked up each time the handler runs, not at installation. Both are locals,
    // so the pointers passed on are valid only during that call.
    TdmDB::OnSetListStyles() = [](TdmDB &dm) {
        const kvui::TkvCellStyle required = CellStyle(dm.srGrid.Style(QStringLiteral("syPflichtfeld")));
        const kvui::TkvCellStyle readOnly = CellStyle(dm.srGrid.Style(QStringLiteral("syReadOnly")));
        hvsCxListe::SetListStyles(&required, &readOnly);
    };
}

void InstallMessageBoxes()
{
    kvMessages::TPresenter &p = kvMessages::Presenter();
    p.Info = [](const QString &t) { HVS_Str::ShowInfo(t); };
    p.Error = [](const QString &t) { HVS_Str::ShowError(t); };
    p.YesNo = [](const QString &t) { return HVS_Str::YesNoQuestion(t, true); };
    p.Input = [](const QString &caption, const QString &prompt, QString &value) {
        bool ok = false;
        const QString v = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
        // Cancelling leaves the caller's value untouched; an empty text confirmed with OK is taken
        // over.
        if (ok)
            value = v;
        return ok;
    };
}

} // namespace dm_DB_ui
