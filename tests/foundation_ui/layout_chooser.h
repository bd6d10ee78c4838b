#pragma once
// Answering a layout's field chooser from a test, as a user does: every field it offers ticked
// (or none), the layout saved and the chooser confirmed. Saving writes the layout to the settings
// file, so a test that answers one erases its settings section before the next test reads it.
#include "foundation/Hvs_ini.h"
#include "foundation/ui/hvsCheckTreeView.h"
#include "foundation/ui/hvsCxListe.h"

#include <QScopeGuard>
#include <QStringList>
#include <QTreeWidgetItem>
#include <functional>

namespace kvguitest {

// Ticks every field the chooser offers, or none; `offered` gets the offered fields' names.
inline void AnswerChooser(TfmCxListenEditor &dlg, bool tick, QStringList *offered = nullptr)
{
    ThvsCheckTreeView *tree = dlg.Tree();
    std::function<void(QTreeWidgetItem *)> visit = [&](QTreeWidgetItem *it) {
        if (offered && !tree->Node(it)->DataText.isEmpty())
            *offered << tree->Node(it)->DataText.toUpper();
        tree->Node(it)->SetChecked(tick);
        for (int i = 0; i < it->childCount(); ++i)
            visit(it->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        visit(tree->topLevelItem(i));
    dlg.Save();
    dlg.accept();
}

// While it lives, every chooser shown is answered so; at its end the given settings sections
// (the layouts' groups) are erased.
[[nodiscard]] inline auto ChoosersAnswered(bool tick, QStringList sections = {}, QStringList *offered = nullptr)
{
    TcxListenContainer::OnChooserShown() = [tick, offered](TfmCxListenEditor &dlg) { AnswerChooser(dlg, tick, offered); };
    return qScopeGuard([sections] {
        TcxListenContainer::OnChooserShown() = nullptr;
        for (const QString &s : sections)
            Hvs_ini::IniFile().EraseSection(s);
    });
}

} // namespace kvguitest
