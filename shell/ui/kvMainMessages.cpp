/*
 * Connects the main window to the window messages of the other forms. Opening messages are turned
 * into an entry and called with their parameters, while the refresh and "is it open" messages work
 * on the application's visible top-level windows.
 */
#include "shell/ui/kvMainMessages.h"

#include "foundation/ui/HvsForm.h"
#include "foundation/kvWindowMessages.h"

#include <QApplication>
#include <QPointer>

namespace kvMainMessages {

using namespace kvWindowMessages;

void Install(THvsForm *Main, std::function<bool()> TourModus)
{
    static const int opening[] = {WM_ERF_STAMMDATEN, WM_INFO_LIEFERANT,     WM_AUSW_TOUR,       WM_AUSW_LABBATCH,
                                  WM_LABORWERTE,     WM_BEW_STATUS,         WM_LST_EINZELDRUCK, WM_TOUR_BEARB,
                                  WM_FREIGABEPROBEN, WM_BRIEFE_ERSTELLEN,   WM_LST_SAMMELDRUCK, WM_INFO_TOUR,
                                  WM_INFO_LABBATCH,  WM_FIND_BARCODE,       WM_ERF_UERGEBNIS_GR};
    for (const int msg : opening)
        Main->Messages.On(msg, [](kvui::TMessage &m) {
            // When no entry belongs to the message, m.Result keeps the value it came with.
            TEntry entry;
            if (EntryOfMessage(m.Msg, m.WParam, entry))
                m.Result = Call(entry, m.WParam, m.LParam);
        });
    Main->Messages.On(WM_PROBEN_UEBERNEHMEN, [TourModus](kvui::TMessage &m) {
        // An empty TourModus counts as false and passes 0.
        m.Result = Call(TEntry::ProbenUebernehmen, TourModus && TourModus() ? 1 : 0, 0);
    });
    Main->Messages.On(WM_AKTUALISIEREN, [Main](kvui::TMessage &) {
        // Main is left out, as it would otherwise receive its own message again and pass it on
        // without end.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != Main && w->isVisible())
                kvui::PostMessage(w, WM_AKTUALISIEREN, 0, 0);
    });
    Main->Messages.On(WM_FORM_OFFEN, [Main](kvui::TMessage &m) {
        m.Result = 0;
        const char *cls = FormClassOfRequest(m.WParam, m.LParam);
        if (!*cls)
            return;
        // Compares the exact class name, so a window of a derived class does not count.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != Main && w->isVisible() && qstrcmp(w->metaObject()->className(), cls) == 0)
                m.Result = 1;
    });
}

} // namespace kvMainMessages
