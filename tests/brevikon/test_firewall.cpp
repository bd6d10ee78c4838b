// The firewall rule and window, on a stand-in for ufw put first on PATH that records its argument
// vectors (a real firewall must not change under a test).
#include "brv_test.h"

#include "apps/brevikon/brv_firewall.h"
#include "apps/brevikon/brv_firewallRule.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_gui_test.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace brv_firewallRule;

namespace {

// One recorded call is one string: the arguments joined with "|", without the program itself. The
// rule's comment holds spaces but is a single argument, so it stands here whole and without
// quotes.
const QString kAllow = QStringLiteral(
    "allow|in|proto|tcp|to|any|port|3050|comment|Korvanel Firebird - Datenbankserver für Korvanel");
// Deleting repeats the rule as it was added but leaves the comment out; direction, protocol and
// port are enough to name it.
const QString kDelete = QStringLiteral("delete|allow|in|proto|tcp|to|any|port|3050");
const QString kStatus = QStringLiteral("status");

// Handling one event can post another, so a single pass may leave work in the queue. Five passes
// let the window come to rest, and the fixed count cannot hang.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(BrevikonFirewall, WindowAddsTheRuleOnceAndDeletesIt)
{
    brvtest::FakeUfw ufw;
    TbrvFirewall form;
    ASSERT_EQ(form.Backend.Kind, TBackendKind::Ufw);
    ASSERT_EQ(form.Backend.Program, ufw.program());
    // With an elevation command in front, the command line shown below would not begin with the
    // program, so the test stops here if there is one.
    ASSERT_TRUE(form.Backend.Elevate.isEmpty()) << "the tests run as root";
    // Name and port are set before show(), because showing the window already runs a status query
    // and reports on the rule of that name.
    form.FName = QStringLiteral("Korvanel");
    form.FPort = QStringLiteral("3050");
    form.show();
    settle();
    EXPECT_EQ(ufw.calls(), QStringList{kStatus});
    EXPECT_TRUE(form.mmStatus->toPlainText().contains(QStringLiteral("Regel \"Korvanel Firebird\" ist nicht eingerichtet.")));

    form.cxButton2->click();
    // The list grows over the whole test: the query on opening, then for this press a query
    // whether the rule exists, the allow, and a query for the new state.
    EXPECT_EQ(ufw.calls(), QStringList({kStatus, kStatus, kAllow, kStatus}));
    const QString shown = form.mmStatus->toPlainText();
    // Command line, output and exit code have to come in this order. The quotes around the comment
    // belong to the display only; the recorded call has none.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("> ") + ufw.program()
                                 + QStringLiteral(" allow in proto tcp to any port 3050 comment \"Korvanel Firebird - "
                                                  "Datenbankserver für Korvanel\"\nRule added\n(Exitcode 0)\n")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Regel \"Korvanel Firebird\" ist eingerichtet."))) << shown.toStdString();
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        form.grab().save(dir + QStringLiteral("/brevikon_firewall.png"));

    // a second press finds the rule and adds none
    form.cxButton2->click();
    // The first four calls are skipped. Two queries with no allow between them show that the
    // existing rule stopped the adding.
    EXPECT_EQ(ufw.calls().mid(4), QStringList({kStatus, kStatus}));
    EXPECT_TRUE(form.mmStatus->toPlainText().contains(QStringLiteral("besteht bereits")));

    form.cxButton3->click();
    // Four calls plus two make six to skip. Deleting runs at once, without a query before it, and
    // the state is read afterwards.
    EXPECT_EQ(ufw.calls().mid(6), QStringList({kDelete, kStatus}));
    EXPECT_TRUE(form.mmStatus->toPlainText().endsWith(QStringLiteral("ist nicht eingerichtet.")));
}

TEST(BrevikonFirewall, FailedCommandShowsItsExitCodeAndStopsTheSteps)
{
    TBackend b{TBackendKind::Firewalld, QStringLiteral("firewall-cmd"), {}};
    QList<QStringList> ran;
    // The last argument runs the commands: it gets the list for the output and the full argument
    // vector, and returns the exit code. Here it replaces any real process.
    TFirewallRule rule(b, QStringLiteral("Korvanel"), QStringLiteral("3050"),
                       [&ran](QStringList &lines, const QStringList &argv) {
                           ran << argv;
                           lines << QStringLiteral("Error: INVALID_SERVICE");
                           // 101 for the query makes the service count as missing, so Add goes on
                           // to its steps; 13 then lets the first of them fail.
                           return argv.contains(QStringLiteral("--info-service=korvanel-firebird")) ? 101 : 13;
                       });
    QStringList lines;
    rule.Add(lines);
    // Adding takes six commands with firewalld. After the failed first one the other five must not
    // run, so two calls are recorded in all.
    EXPECT_EQ(ran.size(), 2) << "the show, then the first step only";
    EXPECT_EQ(lines.last(), QStringLiteral("(Exitcode 13)"));
}

TEST(BrevikonFirewall, CommandsOfEachFirewall)
{
    // Only the command lists are compared here, so the runner just has to be something callable.
    auto rule = [](TBackendKind kind, const char *program) {
        return TFirewallRule({kind, QString::fromLatin1(program), {}}, QStringLiteral("Korvanel"),
                             QStringLiteral("3050"), [](QStringList &, const QStringList &) { return 0; });
    };
    const QString desc = QStringLiteral("Datenbankserver für Korvanel");
    EXPECT_EQ(rule(TBackendKind::Ufw, "ufw").AddCommands(),
              QList<QStringList>({{"ufw", "allow", "in", "proto", "tcp", "to", "any", "port", "3050", "comment",
                                   "Korvanel Firebird - " + desc}}));
    // The order matters: the service must exist before it can be given texts and a port or be
    // added to the zone. --permanent changes the stored configuration only, so the reload at the
    // end puts it into effect.
    EXPECT_EQ(rule(TBackendKind::Firewalld, "firewall-cmd").AddCommands(),
              QList<QStringList>({{"firewall-cmd", "--permanent", "--new-service=korvanel-firebird"},
                                  {"firewall-cmd", "--permanent", "--service=korvanel-firebird",
                                   "--set-short=Korvanel Firebird"},
                                  {"firewall-cmd", "--permanent", "--service=korvanel-firebird",
                                   "--set-description=" + desc},
                                  {"firewall-cmd", "--permanent", "--service=korvanel-firebird", "--add-port=3050/tcp"},
                                  {"firewall-cmd", "--permanent", "--add-service=korvanel-firebird"},
                                  {"firewall-cmd", "--reload"}}));
    const auto nft = rule(TBackendKind::Nftables, "nft");
    // nft parses its arguments as its own language, so the quotes have to be part of the argument
    // or the name would fall apart at the space.
    EXPECT_EQ(nft.AddCommands(), QList<QStringList>({{"nft", "add", "rule", "inet", "filter", "input", "tcp", "dport",
                                                      "3050", "accept", "comment", "\"Korvanel Firebird\""}}));
    // Three lines carry a handle: 1 is the chain, 4 a foreign rule, 7 the one with our comment.
    // Only 7 may be deleted.
    const QStringList listing = {"table inet filter {", "\tchain input { # handle 1",
                                 "\t\ttcp dport 22 accept # handle 4",
                                 "\t\ttcp dport 3050 accept comment \"Korvanel Firebird\" # handle 7", "\t}", "}"};
    EXPECT_EQ(nft.DeleteCommands(listing),
              QList<QStringList>({{"nft", "delete", "rule", "inet", "filter", "input", "handle", "7"}}));
}

TEST(BrevikonFirewall, InvalidPortOrNameIsRefusedBeforeAnyCommand)
{
    brvtest::FakeUfw ufw;
    // Ports outside 1 to 65535 or with anything but digits are refused, as are an empty name, one
    // that starts with a hyphen and could pass for an option, and one with a quote or semicolon.
    struct Case {
        const char *name, *port;
    } cases[] = {{"Korvanel", ""},       {"Korvanel", "0"},         {"Korvanel", "65536"},
                 {"Korvanel", "30a50"}, {"Korvanel", "3050 80"},    {"Korvanel", "-1"},
                 {"", "3050"},          {"Korvanel\" x", "3050"},  {"-Korvanel", "3050"},
                 {"Kor;vanel", "3050"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.port);
        EXPECT_THROW(TbrvFirewall::execute(QString::fromUtf8(c.name), QString::fromLatin1(c.port)), kv::Exception);
    }
    // Not even the status query has run, so the check comes before the first command.
    EXPECT_EQ(ufw.calls(), QStringList());
    // The highest port and a name with umlaut, space, digit and inner hyphen pass unchanged, so
    // the checks are not too strict.
    EXPECT_EQ(CheckedPort(QStringLiteral("65535")), 65535);
    EXPECT_EQ(CheckedName(QStringLiteral("Milchlabor Süd-2")), QStringLiteral("Milchlabor Süd-2"));
}

TEST(BrevikonFirewall, NoFirewallIsAClearMessage)
{
    // The default backend stands for no firewall found. The runner throws, so any attempt to run a
    // command would fail the test.
    TFirewallRule rule({}, QStringLiteral("Korvanel"), QStringLiteral("3050"),
                       [](QStringList &, const QStringList &) -> int { throw std::logic_error("nothing runs"); });
    QStringList lines;
    rule.Add(lines);
    rule.Delete(lines);
    EXPECT_FALSE(rule.Show(lines));
    // Add, Delete and Show each leave exactly one line, the same one, which makes three.
    EXPECT_EQ(lines, QStringList(3, QStringLiteral("Keine Firewall gefunden (ufw, firewalld oder nftables).")));
}
