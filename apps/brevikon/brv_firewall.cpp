/*
 * Builds the modal window for one firewall rule and prints the commands and their output into a
 * read-only log. execute() checks name and port, stores them in the form and shows it;
 * HvsFormAfterCreate then fills the header line and runs the first listing. A click builds a fresh
 * TFirewallRule from Backend, FName and FPort, lets it append to a local list and copies that list
 * into mmStatus. FName and FPort must be set before the window is shown, because the rule's
 * constructor checks them again and throws.
 */
#include "apps/brevikon/brv_firewall.h"

#include "foundation/hvs_tools.h"
#include "platform/ui/kv_boundary.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using namespace brv_firewallRule;

TbrvFirewall::TbrvFirewall(QWidget *owner) : THvsForm(owner), Backend(FindBackend())
{
    setWindowTitle(QStringLiteral("Firewall einrichten"));
    setWindowFlag(Qt::Tool);
    resize(645, 309);
    lbBackend = new QLabel(this);
    auto *group = new QGroupBox(QStringLiteral("Status"), this);
    mmStatus = new QPlainTextEdit(group);
    mmStatus->setReadOnly(true);
    mmStatus->setFocusPolicy(Qt::NoFocus);
    mmStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmStatus->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *gl = new QVBoxLayout(group);
    gl->addWidget(mmStatus);
    cxButton2 = new QPushButton(QStringLiteral("Hinzufügen"), this);
    cxButton3 = new QPushButton(QStringLiteral("Löschen"), this);
    cxButton1 = new QPushButton(QStringLiteral("Ende"), this);
    connect(cxButton2, &QPushButton::clicked, this, kvui::Slot([this] { cxButton2Click(); }));
    connect(cxButton3, &QPushButton::clicked, this, kvui::Slot([this] { cxButton3Click(); }));
    BindModalResult(cxButton1, mrOk);
    auto *row = new QHBoxLayout;
    row->addWidget(cxButton2);
    row->addWidget(cxButton3);
    row->addStretch();
    row->addWidget(cxButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbBackend);
    layout->addWidget(group, 1);
    layout->addLayout(row);
    // HvsFormAfterCreate reads FName and FPort, which execute() sets only after construction, so
    // it is hooked up here and not called.
    OnAfterCreate = [this](QObject *s) { HvsFormAfterCreate(s); };
}

void TbrvFirewall::execute(const QString &AName, const QString &APort)
{
    // A wrong name or port is refused before any window or command.
    CheckedName(AName);
    CheckedPort(APort);
    auto form = std::make_unique<TbrvFirewall>();
    // The checks above drop their results, so the trimming is repeated for the stored text.
    form->FName = AName.trimmed();
    form->FPort = APort.trimmed();
    form->ShowModal();
}

TFirewallRule TbrvFirewall::rule()
{
    // A new rule for each action means that a Backend changed after construction still takes
    // effect.
    return TFirewallRule(Backend, FName, FPort,
                         [](QStringList &lines, const QStringList &argv) { return hvs_tools::RunCommand(lines, argv); });
}

void TbrvFirewall::addLines(const QStringList &lines)
{
    for (const QString &l : lines)
        mmStatus->appendPlainText(l);
}

void TbrvFirewall::HvsFormAfterCreate(QObject *)
{
    lbBackend->setText(QStringLiteral("Firewall: %1    Regel: \"%2\"    Port: %3")
                           .arg(BackendName(Backend.Kind), RuleName(FName), FPort));
    cxButton2->setEnabled(Backend.Kind != TBackendKind::None);
    cxButton3->setEnabled(Backend.Kind != TBackendKind::None);
    // Labels and button states are set before this first listing, so they hold even when ShowRule
    // throws.
    kvui::Guarded([this] { ShowRule(); });
}

void TbrvFirewall::ShowRule()
{
    QStringList lines;
    rule().Show(lines);
    addLines(lines);
}

void TbrvFirewall::cxButton2Click()
{
    // ShowRule does not clear the log itself, so the output of the change and the listing after it
    // stand together.
    mmStatus->clear();
    QStringList lines;
    rule().Add(lines);
    addLines(lines);
    ShowRule();
}

void TbrvFirewall::cxButton3Click()
{
    mmStatus->clear();
    QStringList lines;
    rule().Delete(lines);
    addLines(lines);
    ShowRule();
}
