#include "platform/ui/kv_boundary.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_eventpump.h"
#include "platform/core/kv_services.h"
#include "platform/ui/kv_bilder.h"
#include "platform/ui/kv_msgdlg.h"
#include "platform/ui/kv_progressdlg.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <QPointer>
#include <QWidget>
#include <QScreen>

namespace kvui {

namespace {
QPointer<QWidget> g_mainForm;
int g_desktopWidth = 0;
} // namespace

QWidget *MainForm() { return g_mainForm; }
void SetMainForm(QWidget *form) { g_mainForm = form; }

int DesktopWidth()
{
    if (g_desktopWidth > 0)
        return g_desktopWidth;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 0;
}

void SetDesktopWidthOverride(int width) { g_desktopWidth = width; }

QString ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const kv::EAbort &) {
        return {};
    } catch (const kv::Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

void HandleException(std::exception_ptr error)
{
    const QString msg = ExceptionMessage(error);
    if (msg.isEmpty())
        return;
    try {
        if (const auto &show = kv::Services().ShowError)
            show(msg);
        else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            MessageDlg(msg, TMsgDlgType::Error, mbOK, mbOK);
        else
            qWarning("%s", qPrintable(msg));
    } catch (...) {
        qWarning("%s", qPrintable(msg));
    }
}

bool Guarded(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

bool InstallGermanQt()
{
    // Qt's own dialogs and messages ("Suchen in", "Dateiname") in German, as every text of ours
    auto *qt = new QTranslator(qApp);
    if (!qt->load(QStringLiteral("qt_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

TkvApplication::TkvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InstallBilder();
    InstallGermanQt();
    // the code below the windows reports, waits and shows progress through the window kit; what
    // a program installed before keeps
    kv::TServices services = kv::Services();
    const kv::TServices window = WindowServices();
    if (!services.ShowError)
        services.ShowError = window.ShowError;
    if (!services.WaitCursor)
        services.WaitCursor = window.WaitCursor;
    if (!services.NewProgress)
        services.NewProgress = window.NewProgress;
    kv::InstallServices(std::move(services));
    kv::SetEventPump(PumpEvents);
}

bool TkvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return true;
    }
}

} // namespace kvui
