// Brevikon, the database setup program ("Datenbank-Setup"). With "-i" (or "/i", any case) it
// writes the connection file from "Brevikon.dat" without a window and without a display; an
// existing connection file is kept unless "--force" is given as well.
#include "apps/brevikon/brv_main.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_boundary.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <exception>

namespace {

int unattended(int argc, char **argv, bool force)
{
    QCoreApplication app(argc, argv);
    try {
        const bool written = brv_main::ErstellenDefaultDefDatei(force);
        if (!written)
            std::fprintf(stderr, "Brevikon: die Verbindungsdatei besteht bereits und bleibt unverändert "
                                 "(\"--force\" ersetzt sie).\n");
        return 0;
    } catch (const kv::Exception &e) {
        std::fprintf(stderr, "Brevikon: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Brevikon: %s\n", e.what());
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    bool silent = false;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "-i") == 0 || strcasecmp(argv[i], "/i") == 0)
            silent = true;
        else if (std::strcmp(argv[i], "--force") == 0)
            force = true;
    }
    if (silent)
        return unattended(argc, argv, force);

    kvui::TkvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevikon"));
    QApplication::setApplicationDisplayName(QStringLiteral("Datenbank-Setup"));
    TfmMain form;
    kvui::SetMainForm(&form);
    form.ShowModal();
    return 0;
}
