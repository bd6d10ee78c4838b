#pragma once
// The program's pictures: one table (`Bilder`) maps each kind of action to a standard icon name of
// the freedesktop icon theme the programs set at start (Debian's breeze), so that no picture
// depends on the user's desktop and none is drawn by hand. Actions of tool bars and menus and
// push buttons and tab pages whose caption names a kind get its picture by themselves (so does a
// glyph button's action by its hint); an action whose caption
// says nothing gets its kind with SetBild.
#include <QIcon>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

class QAction;
class QAbstractButton;
class QWidget;

namespace kvui {

enum class TkvBild {
    Neu, Speichern, Loeschen, Abbrechen, OK, Verwerfen, Schliessen, Beenden,
    Drucken, Vorschau, PDF, Layout, Liste,
    Erster, Vorheriger, Naechster, Letzter, Zurueck, Vor,
    Suchen, Filter, FilterLoeschen, Aktualisieren, Anzeige, Einstellungen,
    Import, Export, Oeffnen, Ordner, Sperren, Entsperren, Info, Hilfe, Bearbeiten, Leeren, Kopieren,
    Hinzufuegen, Entfernen, Start, Pruefen, Datenbank, Sicherung, Ruecksicherung, Nutzer, Passwort,
    Lieferant, Molkerei, Empfaenger, Barcode, Tour, Probe, Ergebnis, Bewertung, Statistik, Brief, Versand,
    Kalender, Vergroessern, Verkleinern, Seite, Breite, Update, Zusammenfuehren,
    Markieren, Stornieren, Trennen, Hemmstoff, Unbekannt, Warnung,
};

struct TkvBildEintrag {
    TkvBild Bild;
    const char *IconName;           // standard name of the icon theme
    const char *const *Captions;    // captions (without "&" and "...", any case) that name this kind
};

// The table; one row per kind, in the order of the enumeration.
std::span<const TkvBildEintrag> Bilder();

QString IconName(TkvBild bild);
QIcon Bild(TkvBild bild);
// The picture to an action and its caption as the hint of a picture-only tool button.
void SetBild(QAction *action, TkvBild bild);
void SetBild(QAbstractButton *button, TkvBild bild);
// The kind a caption names ("&Speichern", "Löschen...", "Druck erstellen"), if any.
std::optional<TkvBild> BildOfCaption(const QString &caption);

// Sets the icon theme and gives the actions of tool bars and menus, and push buttons, the picture
// their caption names when they have none. Called by the application object.
void InstallBilder();
// The icon theme the programs use.
QString IconThemeName();

// Actions of the window (its tool bars, menus and menu bars, recursively, and tool buttons) and
// its own glyph buttons that show no picture: their object names or captions.
QStringList ActionsWithoutBild(QWidget *window);

} // namespace kvui
