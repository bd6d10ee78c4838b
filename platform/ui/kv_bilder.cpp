/*
 * Finds the picture for an action, button or tab page by looking its caption up in one table, and
 * puts it there without the windows' help. InstallBilder sets the icon theme and hangs a
 * TBilderFilter on the application; from then on the filter catches actions being added or changed
 * and widgets being polished, shown or painted, and hands them to giveBild, showBild, giveBilder
 * or followCaption. These ask BildOfCaption for a kind and Bild for the theme's icon, and skip
 * what already has a picture of the window's own. Two dynamic properties on a tool button carry
 * the state between paints, so that a new caption can replace a picture given for the old one.
 * ActionsWithoutBild walks a finished window and lists what was left bare.
 */
#include "platform/ui/kv_bilder.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <functional>

namespace kvui {

namespace {

// The lambda gives each row its own static array, so the returned pointer stays valid for the
// whole run. The nullptr at the end is what stops the loops in BildOfCaption.
#define KV_CAPTIONS(...) [] { static const char *const c[] = {__VA_ARGS__, nullptr}; return c; }()

// IconName uses the enumeration value as index, so a new kind needs its row at the same position
// here as in TkvBild. Captions must be written as normalized() leaves them: lower case, no "&", no
// final dots or colon; otherwise they never match. Where two rows share a caption, the upper one
// wins.
const TkvBildEintrag kBilder[] = {
    {TkvBild::Neu, "document-new", KV_CAPTIONS("neu", "neue liste", "neue tour", "neuer datensatz", "neu anlegen")},
    {TkvBild::Speichern, "document-save", KV_CAPTIONS("speichern", "speichern unter", "übernehmen")},
    {TkvBild::Loeschen, "edit-delete", KV_CAPTIONS("löschen", "entfernen", "datensatz löschen")},
    {TkvBild::Abbrechen, "dialog-cancel", KV_CAPTIONS("abbrechen", "abbruch")},
    {TkvBild::OK, "dialog-ok", KV_CAPTIONS("ok", "ende", "fertig", "auswählen", "übernehmen und schließen")},
    {TkvBild::Verwerfen, "edit-undo", KV_CAPTIONS("verwerfen", "rückgängig")},
    {TkvBild::Schliessen, "window-close", KV_CAPTIONS("schließen", "zurück zur liste")},
    {TkvBild::Beenden, "application-exit", KV_CAPTIONS("beenden")},
    {TkvBild::Drucken, "document-print", KV_CAPTIONS("druck", "drucken", "druck erstellen", "einzeldruck", "ausdrucken", "drucker")},
    {TkvBild::Vorschau, "document-print-preview", KV_CAPTIONS("vorschau", "seitenansicht", "druckvorschau")},
    // a page with the PDF mark: breeze's "application-pdf" is at tool-bar size only the red swirl
    {TkvBild::PDF, "acrobat", KV_CAPTIONS("pdf", "pdf-datei", "pdf-datei erstellen")},
    {TkvBild::Layout, "document-edit", KV_CAPTIONS("druckvorlage bearbeiten", "druckvorlage ändern", "druckvorlage", "design", "editor", "layout", "liste bearbeiten")},
    {TkvBild::Liste, "view-list-text", KV_CAPTIONS("liste", "liste auswählen", "listen", "listenverwaltung", "sammeldruck")},
    {TkvBild::Erster, "go-first", KV_CAPTIONS("erste", "erster", "erste seite", "erster datensatz", "|<")},
    {TkvBild::Vorheriger, "go-previous", KV_CAPTIONS("vorherige", "vorheriger", "vorherige seite", "vorheriger datensatz", "<")},
    {TkvBild::Naechster, "go-next", KV_CAPTIONS("nächste", "nächster", "nächste seite", "nächster datensatz", ">")},
    {TkvBild::Letzter, "go-last", KV_CAPTIONS("letzte", "letzter", "letzte seite", "letzter datensatz", ">|")},
    {TkvBild::Zurueck, "go-previous-view", KV_CAPTIONS("zurück", "monat zurück")},
    {TkvBild::Vor, "go-next-view", KV_CAPTIONS("vor", "monat vor", "weiter")},
    {TkvBild::Suchen, "edit-find", KV_CAPTIONS("suchen", "lieferant suchen", "barcode suchen", "finden")},
    {TkvBild::Filter, "view-filter", KV_CAPTIONS("filter", "auswahl filter", "filter setzen")},
    {TkvBild::FilterLoeschen, "edit-clear-all", KV_CAPTIONS("filter löschen", "alle filter löschen")},
    {TkvBild::Aktualisieren, "view-refresh", KV_CAPTIONS("aktualisieren", "refresh", "neu einlesen", "neu laden")},
    {TkvBild::Anzeige, "view-list-details", KV_CAPTIONS("anzeige", "anzeige einstellen", "spalten", "ansicht")},
    {TkvBild::Einstellungen, "configure", KV_CAPTIONS("einstellungen", "optionen", "standardwerte")},
    {TkvBild::Import, "document-import", KV_CAPTIONS("import", "importieren", "einlesen", "datenübernahme")},
    {TkvBild::Export, "document-export", KV_CAPTIONS("export", "exportieren", "ausgeben")},
    {TkvBild::Oeffnen, "document-open", KV_CAPTIONS("öffnen", "laden", "datei öffnen")},
    {TkvBild::Ordner, "folder-open", KV_CAPTIONS("ordner", "verzeichnis", "durchsuchen")},
    {TkvBild::Sperren, "object-locked", KV_CAPTIONS("sperren", "sperre", "liefersperre")},
    {TkvBild::Entsperren, "object-unlocked", KV_CAPTIONS("entsperren", "freigeben", "freigabe")},
    {TkvBild::Info, "dialog-information", KV_CAPTIONS("info", "information", "info lieferant", "über", "details")},
    {TkvBild::Hilfe, "help-contents", KV_CAPTIONS("hilfe")},
    {TkvBild::Bearbeiten, "document-properties", KV_CAPTIONS("bearbeiten", "ändern", "korrektur", "korrigieren")},
    {TkvBild::Leeren, "edit-clear", KV_CAPTIONS("leeren", "postanschrift leeren", "zurücksetzen", "rücksetzen")},
    {TkvBild::Kopieren, "edit-copy", KV_CAPTIONS("kopieren")},
    {TkvBild::Hinzufuegen, "list-add", KV_CAPTIONS("hinzufügen", "alle aktivieren", "aktivieren", "zuordnen", "positiv")},
    {TkvBild::Entfernen, "list-remove", KV_CAPTIONS("deaktivieren", "alle deaktivieren", "negativ")},
    {TkvBild::Start, "media-playback-start", KV_CAPTIONS("start", "starten", "ausführen", "durchführen")},
    {TkvBild::Pruefen, "tools-check-spelling", KV_CAPTIONS("prüfen", "datenbank prüfen", "kontrolle")},
    {TkvBild::Datenbank, "server-database", KV_CAPTIONS("datenbank", "reorganisation")},
    {TkvBild::Sicherung, "document-save-all", KV_CAPTIONS("datensicherung", "sicherung")},
    {TkvBild::Ruecksicherung, "document-revert", KV_CAPTIONS("rücksicherung")},
    {TkvBild::Nutzer, "system-users", KV_CAPTIONS("nutzer", "nutzerverwaltung", "webnutzer")},
    {TkvBild::Passwort, "dialog-password", KV_CAPTIONS("passwort", "paßwort", "paßwort ändern", "passwort ändern")},
    {TkvBild::Lieferant, "user-identity", KV_CAPTIONS("lieferant", "lieferanten")},
    {TkvBild::Molkerei, "go-home", KV_CAPTIONS("molkerei", "molkereien")},
    {TkvBild::Empfaenger, "mail-mark-unread-new", KV_CAPTIONS("informationsempfänger", "empfänger")},
    {TkvBild::Barcode, "view-barcode-qr", KV_CAPTIONS("barcode")},
    {TkvBild::Tour, "view-calendar-day", KV_CAPTIONS("tour", "touren", "tankwagen")},
    {TkvBild::Probe, "view-form-table", KV_CAPTIONS("probe", "proben", "labordatei", "labordaten", "freigabeproben", "sonderprobe")},
    {TkvBild::Ergebnis, "view-statistics", KV_CAPTIONS("ergebnis", "ergebnisse", "u-ergebnis", "einzelwerte", "verlauf")},
    {TkvBild::Bewertung, "rating", KV_CAPTIONS("bewertung", "bewerten", "notifizierung")},
    {TkvBild::Statistik, "office-chart-bar", KV_CAPTIONS("statistik")},
    {TkvBild::Brief, "x-office-document", KV_CAPTIONS("brief", "briefe", "lieferantenbriefe")},
    {TkvBild::Versand, "mail-send", KV_CAPTIONS("versand", "senden", "e-mail", "fax")},
    {TkvBild::Kalender, "view-calendar", KV_CAPTIONS("monat", "datum", "kalender")},
    {TkvBild::Vergroessern, "zoom-in", KV_CAPTIONS("vergrößern", "zoom +")},
    {TkvBild::Verkleinern, "zoom-out", KV_CAPTIONS("verkleinern", "zoom -")},
    {TkvBild::Seite, "zoom-fit-page", KV_CAPTIONS("ganze seite", "seite")},
    {TkvBild::Breite, "zoom-fit-width", KV_CAPTIONS("seitenbreite", "breite")},
    {TkvBild::Update, "update-none", KV_CAPTIONS("onlineupdate", "update", "onlineupdate starten")},
    {TkvBild::Zusammenfuehren, "merge", KV_CAPTIONS("fusion", "molkereifusion", "zusammenführen")},
    // the marks a sample or value gets in the editors
    {TkvBild::Markieren, "flag", KV_CAPTIONS("markieren", "bearbeitungsgrund", "bearbeitungsgrund eintragen")},
    {TkvBild::Stornieren, "edit-delete-remove", KV_CAPTIONS("stornieren", "storno")},
    {TkvBild::Trennen, "split", KV_CAPTIONS("trennen")},
    {TkvBild::Hemmstoff, "applications-science", KV_CAPTIONS("hemmstoff", "hemmstoffe")},
    {TkvBild::Unbekannt, "dialog-question", KV_CAPTIONS("nicht untersucht")},
    {TkvBild::Warnung, "dialog-warning", KV_CAPTIONS("warnung", "nicht analysierbar")},
};

#undef KV_CAPTIONS

// "&Speichern unter...", "zurück (Strg+\"-\")", "T&our " -> "speichern unter", "zurück", "tour"
QString normalized(QString caption)
{
    // The "&" goes first, so that an access key inside a word cannot split it.
    caption.remove(QLatin1Char('&'));
    // Cuts at the first " (": "Speichern (Strg+S)" has it at index 9 and leaves "Speichern". The
    // test for > 0 keeps a caption that begins with " (" from becoming empty.
    if (const qsizetype paren = caption.indexOf(QLatin1String(" (")); paren > 0)
        caption.truncate(paren);
    // Trimmed before the loop, since a blank at the end would hide the dots from endsWith, and
    // again after it: "Drucken ..." loses three dots and is then "Drucken " with a blank. A
    // caption of dots only ends up empty.
    caption = caption.trimmed();
    while (caption.endsWith(QLatin1Char('.')) || caption.endsWith(QLatin1Char(':')) ||
           caption.endsWith(QLatin1Char('!')) || caption.endsWith(QChar(0x2026)))
        caption.chop(1);
    return caption.trimmed().toLower();
}

// On a glyph button: the caption its picture was last looked up for, and the picture given by it.
constexpr const char *kCaptionLookedAt = "kvBildCaption";
// Holds the icon name, so that followCaption can compare it with the name of the icon now on the
// button and tell a picture given here from one the window set.
constexpr const char *kBildOfCaption = "kvBildOfCaption";

// Separators and widget actions count as showing a picture, because they have no place for one;
// ActionsWithoutBild would otherwise report them.
bool showsBild(QAction *a)
{
    return a->isSeparator() || !a->icon().isNull() || qobject_cast<QWidgetAction *>(a) != nullptr;
}

// byHint: a glyph button's action ("...") may name its kind only in its hint
void giveBild(QAction *a, bool byHint = false)
{
    // Setting the icon below makes the action send ActionChanged, which leads back here through
    // the filter; once the action has its icon, that second pass ends at this test.
    if (!a || !a->icon().isNull() || a->isSeparator())
        return;
    auto bild = BildOfCaption(a->text());
    // An action without a hint of its own returns its text as the hint, so an equal hint has
    // nothing more to look up.
    if (!bild && byHint && a->toolTip() != a->text())
        bild = BildOfCaption(a->toolTip());
    if (bild)
        a->setIcon(Bild(*bild));
}

// Umlauts count as letters, digits and signs do not: "zoom +" has letters, "|<" and "..." have
// none.
bool hasLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// A glyph button of its own gets the picture its caption or hint names ("..." chooses a file or
// folder); a tool button set to show its caption only shows the picture its action now has.
void showBild(QToolButton *b)
{
    // With a default action the button shows the action's caption and picture, so the lookup in
    // the first branch is for buttons without one.
    QAction *a = b->defaultAction();
    if (!a && b->icon().isNull() && b->arrowType() == Qt::NoArrow && !b->objectName().startsWith(QLatin1String("qt_"))) {
        const QString text = QString(b->text()).remove(QLatin1Char('&')).trimmed();
        // Noted before the lookup and even when nothing is found, so that followCaption need not
        // search the table again at each paint. The raw text with its "&" is kept because it is
        // compared with text() later.
        b->setProperty(kCaptionLookedAt, b->text());
        auto bild = BildOfCaption(text);
        // The caption goes before the hint. For "..." the caption gives nothing, as normalized()
        // empties it; with the hint "Datum wählen" the word "datum" gives Kalender, and only
        // without a telling hint does the folder below apply.
        if (!bild && !b->toolTip().isEmpty())
            bild = BildOfCaption(b->toolTip());
        if (!bild && text == QLatin1String("..."))
            bild = TkvBild::Ordner;
        if (bild) {
            b->setIcon(Bild(*bild));
            // Set together with the icon: an icon without this mark is taken for the window's own
            // and is not replaced.
            b->setProperty(kBildOfCaption, IconName(*bild));
            if (b->toolTip().isEmpty() && text != QLatin1String("..."))
                b->setToolTip(text);
            // a caption of signs only ("...", "|<") is what the picture shows
            if (b->toolButtonStyle() == Qt::ToolButtonTextOnly)
                b->setToolButtonStyle(hasLetter(text) ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        }
        return;
    }
    // Relies on giveBild having run when the action joined the button. A style other than text
    // only was chosen by the window and stays.
    if (!a || a->icon().isNull() || b->toolButtonStyle() != Qt::ToolButtonTextOnly)
        return;
    const QString text = QString(a->text()).remove(QLatin1Char('&')).trimmed();
    // Only "..." and an empty caption give way to the picture here; an action captioned "|<" keeps
    // its signs beside it, unlike a button without an action.
    b->setToolButtonStyle(text == QLatin1String("...") || text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

// A glyph button's picture follows its caption: one captioned after its first size hint (which
// polishes it) or captioned anew ("Tour", "Labordatei") gets the picture of its caption before it
// is painted; a picture the window set itself stays.
void followCaption(QToolButton *b)
{
    // Once showBild has noted the caption, a repaint with the same text ends here. This also ends
    // the extra paint that changing the icon below asks for.
    if (b->defaultAction() || b->property(kCaptionLookedAt).toString() == b->text())
        return;
    const QString given = b->property(kBildOfCaption).toString();
    // An icon with no mark, or with another name than the marked one, belongs to the window.
    if (!b->icon().isNull() && (given.isEmpty() || b->icon().name() != given))
        return;
    // the hint given with the old picture goes with it
    const QString before = b->property(kCaptionLookedAt).toString().remove(QLatin1Char('&')).trimmed();
    // Without this, showBild would find the old hint: a button changed from "Tour" to a caption
    // that names no kind would get the Tour picture again by its hint "Tour", and a new caption
    // could not become the hint.
    if (!given.isEmpty() && b->toolTip() == before)
        b->setToolTip(QString());
    // showBild looks up a caption only while the icon is null, so the old picture has to go first.
    // The mark goes with it, in case the new caption names nothing.
    b->setIcon(QIcon());
    b->setProperty(kBildOfCaption, QVariant());
    showBild(b);
}

// Tab pages whose caption names a kind show its picture.
void giveBilder(QTabBar *tabs)
{
    // Only pages without an icon are filled, so repeated calls do no harm; a page renamed later
    // keeps the picture it has.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabIcon(i).isNull())
            if (const auto bild = BildOfCaption(tabs->tabText(i)))
                tabs->setTabIcon(i, Bild(*bild));
}

// The caller must have checked that watched is a QMenu, as the cast here is unchecked. The parent
// may be the bar itself or a tool button inside it, so both are followed. A menu made with the bar
// as parent must join the bar before it is filled, or its entries are taken for overflow.
bool inMenuBarOverflow(QObject *watched)
{
    // the menus a bar opens are its actions' menus; the overflow menu is none of them
    auto *menu = static_cast<QMenu *>(watched);
    QObject *p = menu->parent();
    if (qobject_cast<QToolButton *>(p))
        p = p->parent();
    auto *bar = qobject_cast<QMenuBar *>(p);
    return bar && !bar->actions().contains(menu->menuAction());
}

// Gives pictures as actions join tool bars and menus (or change their caption there), and to
// push buttons before they are first shown.
class TBilderFilter : public QObject {
public:
    using QObject::QObject;
    // Sees the events of all objects in the application's main thread, so the event type is tested
    // before any cast. It returns false in every case: it adds pictures and lets the event go on
    // to its receiver.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionChanged:
            // not on a menu bar (nor in its overflow menu, which holds the bar's own entries):
            // there a picture would take the caption's place
            if (qobject_cast<QToolBar *>(watched) || (qobject_cast<QMenu *>(watched) && !inMenuBarOverflow(watched)))
                giveBild(static_cast<QActionEvent *>(event)->action());
            else if (qobject_cast<QToolButton *>(watched))
                giveBild(static_cast<QActionEvent *>(event)->action(), true);
            break;
        case QEvent::Polish:
            if (auto *b = qobject_cast<QPushButton *>(watched); b && b->icon().isNull()) {
                // "< &Zurück", "&Weiter >" draw their arrow in the caption
                const QString text = b->text().trimmed();
                // Otherwise "< &Zurück" would match "zurück" and "&Weiter >" would match ">" as
                // its last word, and the button would show two arrows.
                if (text.startsWith(QLatin1Char('<')) || text.endsWith(QLatin1Char('>')))
                    break;
                if (const auto bild = BildOfCaption(text))
                    b->setIcon(Bild(*bild));
            } else if (auto *t = qobject_cast<QToolButton *>(watched)) {
                showBild(t);
            } else if (auto *tabs = qobject_cast<QTabBar *>(watched)) {
                giveBilder(tabs);
            }
            break;
        // Pages added or captioned after the tab bar was polished are caught here, each time the
        // bar is shown.
        case QEvent::Show:
            if (auto *tabs = qobject_cast<QTabBar *>(watched))
                giveBilder(tabs);
            break;
        // The filter runs before the widget's own painting, so the new picture is already in this
        // paint.
        case QEvent::Paint:
            if (auto *t = qobject_cast<QToolButton *>(watched))
                followCaption(t);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

std::span<const TkvBildEintrag> Bilder() { return kBilder; }

// Indexes the table directly, without a range check; this holds only while the rows follow the
// order of TkvBild.
QString IconName(TkvBild bild) { return QLatin1String(kBilder[static_cast<int>(bild)].IconName); }

// Looks in the theme set at the time of the call, so InstallBilder has to come first. A name found
// neither there nor in the fallback theme gives a null icon.
QIcon Bild(TkvBild bild) { return QIcon::fromTheme(IconName(bild)); }

// Replaces any picture the action has. As giveBild leaves an action with an icon alone, the kind
// set here holds whatever the caption says, before or after the action joins a bar or menu.
void SetBild(QAction *action, TkvBild bild)
{
    action->setIcon(Bild(bild));
    if (action->toolTip().isEmpty())
        action->setToolTip(QString(action->text()).remove(QLatin1Char('&')));
}

void SetBild(QAbstractButton *button, TkvBild bild) { button->setIcon(Bild(bild)); }

// Tries the whole caption before single words, because a word alone can mean something else: "Neu
// einlesen" is Aktualisieren as a whole, while its last word "einlesen" would give Import.
std::optional<TkvBild> BildOfCaption(const QString &caption)
{
    const QString key = normalized(caption);
    if (key.isEmpty())
        return std::nullopt;
    for (const TkvBildEintrag &e : kBilder)
        for (const char *const *c = e.Captions; *c; ++c)
            if (key == QString::fromUtf8(*c))
                return e.Bild;
    // "Druck erstellen", "Lieferant suchen": the last word that names a kind, else the first
    const QStringList words = key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Goes from the last word back, as the verb tends to stand at the end: "Tour drucken" gives
    // Drucken, not Tour. Captions of several words in the table cannot match here, since one word
    // is compared at a time.
    for (auto it = words.rbegin(); it != words.rend(); ++it)
        for (const TkvBildEintrag &e : kBilder)
            for (const char *const *c = e.Captions; *c; ++c)
                if (*it == QString::fromUtf8(*c))
                    return e.Bild;
    return std::nullopt;
}

QString IconThemeName() { return QStringLiteral("breeze"); }

// Needs the application object to exist already; without one the theme is set but no filter is
// installed, and pictures then come only from Bild and SetBild.
void InstallBilder()
{
    // Compares the number of rows only, not their order, and counts on Warnung being the last
    // value of the enumeration.
    static_assert(std::size(kBilder) == static_cast<size_t>(TkvBild::Warnung) + 1, "one row per kind");
    QStringList paths = QIcon::themeSearchPaths();
    // Appended at the end, so the paths Qt already has are searched first; a directory that is
    // listed already or does not exist is left out.
    for (const QString &p : {QStringLiteral("/usr/share/icons"), QStringLiteral("/usr/local/share/icons")})
        if (!paths.contains(p) && QDir(p).exists())
            paths << p;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(IconThemeName());
    // Searched for names the main theme does not have.
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    // The application owns the filter and deletes it at its own end.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(new TBilderFilter(app));
}

// Buttons without an action get their picture only when they are polished, so on a window not yet
// laid out or shown they are reported although their caption names a kind.
QStringList ActionsWithoutBild(QWidget *window)
{
    QStringList missing;
    QList<QAction *> seen;
    std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
        for (QAction *a : actions) {
            // An action often sits in both a menu and a tool bar; it is reported once. This also
            // ends the recursion should a menu lead back to itself.
            if (seen.contains(a))
                continue;
            seen << a;
            if (!showsBild(a))
                missing << (a->objectName().isEmpty() ? a->text() : a->objectName() + QLatin1Char(' ') + a->text());
            // The entry that opens a submenu is checked like any other before its menu is walked.
            if (a->menu())
                walk(a->menu()->actions());
        }
    };
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        walk(bar->actions());
    // a menu bar's own entries show their captions; what their menus hold shows a picture
    for (QMenuBar *bar : window->findChildren<QMenuBar *>())
        for (QAction *a : bar->actions())
            if (a->menu())
                walk(a->menu()->actions());
    // The buttons a tool bar makes for its actions turn up here too; their actions are in seen by
    // now and add nothing.
    for (QToolButton *b : window->findChildren<QToolButton *>()) {
        if (b->defaultAction())
            walk({b->defaultAction()});
        // a glyph button of its own (Qt's inner buttons, "qt_...", draw their own)
        else if (b->icon().isNull() && b->arrowType() == Qt::NoArrow && !b->objectName().startsWith(QLatin1String("qt_")))
            missing << (b->objectName().isEmpty() ? b->text() : b->objectName() + QLatin1Char(' ') + b->text());
    }
    return missing;
}

} // namespace kvui
