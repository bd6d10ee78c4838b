// Echo requests on 127.0.0.1 and to names that do not resolve, and the ping window.
#include "brv_test.h"

#include "apps/brevikon/brv_icmp.h"
#include "apps/brevikon/brv_ping.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_gui_test.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace brv_icmp;

TEST(BrevikonPing, LoopbackAnswersByEveryWay)
{
    struct Case {
        const char *what;
        TEchoMethod method;
    } cases[] = {{"socket", TEchoMethod::Socket}, {"ping program", TEchoMethod::Program}, {"auto", TEchoMethod::Auto}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the explicit socket way is left out where the system forbids it; "auto" still runs
        // and must then fall back to the ping program.
        if (c.method == TEchoMethod::Socket && !SocketAllowed()) {
            std::printf("  (no unprivileged ICMP socket here: net.ipv4.ping_group_range)\n");
            continue;
        }
        TIcmpEcho echo(QStringLiteral("127.0.0.1"), c.method);
        EXPECT_EQ(echo.UsesSocket(), c.method == TEchoMethod::Socket || (c.method == TEchoMethod::Auto && SocketAllowed()));
        // Sent twice, because one object has to serve a whole series of requests.
        for (int i = 0; i < 2; ++i) {
            const TEchoAnswer a = echo.Send(1000);
            EXPECT_EQ(a.Kind, TEchoKind::Reply);
            // The time varies from run to run, so only the text before the number is compared.
            EXPECT_TRUE(AnswerText(a).startsWith(QStringLiteral("Antwortzeit <= "))) << AnswerText(a).toStdString();
        }
    }
    // A machine may also know localhost by an IPv6 address; the IPv4 one is expected.
    EXPECT_EQ(TIcmpEcho(QStringLiteral("localhost")).Address(), QStringLiteral("127.0.0.1"));
}

TEST(BrevikonPing, HostsThatCannotBePinged)
{
    // Empty, blank, unresolvable (.invalid is reserved and never exists), and two that the ping
    // program would read as options. All have to end in the same message.
    for (const char *host : {"", "   ", "nicht-da.invalid", "-c", "-f 127.0.0.1"}) {
        SCOPED_TRACE(host);
        try {
            // The way by the program is chosen because there the host becomes an argument. The
            // constructor itself must throw, before anything is sent.
            TIcmpEcho echo(QString::fromLatin1(host), TEchoMethod::Program);
            ADD_FAILURE() << "accepted";
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Server nicht gefunden"));
        }
    }
}

TEST(BrevikonPing, AnswerTexts)
{
    // The answer is an upper bound, the measured whole milliseconds plus one: 0 gives "<= 1 ms",
    // 12 gives "<= 13 ms".
    EXPECT_EQ(AnswerText({TEchoKind::Reply, 0}), QStringLiteral("Antwortzeit <= 1 ms"));
    EXPECT_EQ(AnswerText({TEchoKind::Reply, 12}), QStringLiteral("Antwortzeit <= 13 ms"));
    EXPECT_EQ(AnswerText({TEchoKind::Timeout, 0}), QStringLiteral("Server antwortet nicht"));
    EXPECT_EQ(AnswerText({TEchoKind::Other, 0}), QStringLiteral("Server nicht gefunden"));
}

namespace {
// Shows the window for host as a user would and returns its lines when OK is enabled.
QStringList pingWindow(const QString &host, const QString &shot)
{
    TfmPing form;
    form.Host = host;
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    // Activation starts the series. It is called by hand only when none has begun, or a second one
    // would add its lines to the first.
    if (form.SeriesCount() == 0)
        form.HvsFormActivate(&form); // offscreen windows are not always activated
    QElapsedTimer t;
    t.start();
    // OK becomes enabled when the series is over. Events are handled meanwhile so that it can go
    // on, and after 20 seconds the loop gives up and the check below fails.
    while (!form.btnOk->isEnabled() && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(form.btnOk->isEnabled());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        form.grab().save(dir + QLatin1Char('/') + shot);
    return form.mmPing->toPlainText().split(QLatin1Char('\n'));
}
} // namespace

TEST(BrevikonPing, WindowListsTheAnswers)
{
    const QStringList lines = pingWindow(QStringLiteral("127.0.0.1"), QStringLiteral("brevikon_ping.png"));
    // One line for each request, with no heading or summary.
    ASSERT_EQ(lines.size(), brv_ping::kRequests) << lines.join(QLatin1Char('|')).toStdString();
    for (const QString &l : lines)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Antwortzeit <= [0-9]+ ms$")).match(l).hasMatch()) << l.toStdString();

    // An unknown host yields a single line: the series stops at the name and does not repeat the
    // message for each request.
    EXPECT_EQ(pingWindow(QStringLiteral("nicht-da.invalid"), QStringLiteral("brevikon_ping_notfound.png")),
              QStringList{QStringLiteral("Server nicht gefunden")});
}

// The result is read, then Return closes it, wherever the cursor stands in the window.
TEST(BrevikonPing, ReturnClosesTheFinishedResult)
{
    TfmPing form;
    form.Host = QStringLiteral("nicht-da.invalid");
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    if (form.SeriesCount() == 0)
        form.HvsFormActivate(&form);
    QElapsedTimer t;
    t.start();
    while (!form.btnOk->isEnabled() && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Return is meant to close a finished result only, so going on without one would prove
    // nothing.
    ASSERT_TRUE(form.btnOk->isEnabled());
    // The hardest place for the cursor: a text field normally handles Return itself, so the window
    // has to get hold of the key first.
    form.mmPing->setFocus();
    QApplication::processEvents();
    // Off screen there may be no focus widget at all; the key then goes straight to the text
    // field.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : form.mmPing;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible()) << "one Return closes the result";
    // Return has to count as OK, not merely hide the window.
    EXPECT_EQ(form.result(), mrOk);
}
