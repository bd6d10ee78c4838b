/*
 * Opens a web help page for F1. An application-wide event filter looks for the nearest
 * "helpKeyword" property from the widget upwards, and ShowHelp turns it into an address for the
 * set opener or the desktop's browser.
 */
#include "shell/ui/kvWebHelp.h"

#include "foundation/Hvs_ini.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrlQuery>
#include <QWidget>

namespace kvWebHelp {

namespace {

TOpener &opener()
{
    static TOpener o;
    return o;
}

QString keywordOf(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        const QString k = w->property("helpKeyword").toString();
        if (!k.isEmpty())
            return k;
    }
    return {};
}

class THelpFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // F1 with a modifier, or without a keyword, passes on to the normal handling.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1 &&
            static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            QWidget *w = qobject_cast<QWidget *>(watched);
            if (w && ShowHelp(keywordOf(w)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QUrl HelpUrl(const QString &Keyword)
{
    QString server = Hvs_ini::IniFile()
                         .ReadString(QStringLiteral("Hilfe"), QStringLiteral("Server"),
                                     QStringLiteral("https://www.halvorsted.de"))
                         .trimmed();
    // "server//" becomes "server", so the path below adds exactly one slash.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    QUrl url(server + QStringLiteral("/raruriz.php"));
    QUrlQuery q;
    // Encoded beforehand, as an "&" in the keyword would end the value: "A&B" goes in as "A%26B".
    q.addQueryItem(QStringLiteral("seite"), QString::fromLatin1(QUrl::toPercentEncoding(Keyword)));
    url.setQuery(q);
    return url;
}

void Install()
{
    static THelpFilter *filter = nullptr;
    // Repeated calls add no second filter; without an application object nothing is remembered, so
    // a later call can still install it.
    if (!filter && qApp) {
        filter = new THelpFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

void SetOpener(TOpener o)
{
    opener() = std::move(o);
}

// False only for a blank keyword; an empty opener falls back to the browser.
bool ShowHelp(const QString &Keyword)
{
    if (Keyword.trimmed().isEmpty())
        return false;
    const QUrl url = HelpUrl(Keyword.trimmed());
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

} // namespace kvWebHelp
