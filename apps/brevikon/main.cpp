// Brevikon, the database setup program ("Datenbank-Setup"). With "-i" (or "/i", any case) it
// writes the connection file from "Brevikon.dat" without a window and without a display; an
// existing connection file is kept unless "--force" is given as well; either way it names the file
// by its full path. Exit status: 0 written, 1 failed, 3 kept (so that an install script can tell a
// kept file from a new one).
// Run by root it edits the laboratory's file beside the programs, run by a user his own.
#include "apps/brevikon/brv_main.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_boundary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <exception>

namespace {

constexpr int kKept = 3;

int unattended(int argc, char **argv, bool force)
{
    QCoreApplication app(argc, argv);
    try {
        QString target;
        if (brv_main::ErstellenDefaultDefDatei(force, &target)) {
            // the install script's log tells which of the two files (the laboratory's, the user's) it is
            std::printf("Brevikon: die Verbindungsdatei \"%s\" wurde geschrieben.\n",
                        QFileInfo(target).absoluteFilePath().toLocal8Bit().constData());
            return 0;
        }
        std::fprintf(stderr,
                     "Brevikon: die Verbindungsdatei \"%s\" besteht bereits und bleibt unverändert "
                     "(\"--force\" ersetzt sie).\n",
                     target.toLocal8Bit().constData());
        return kKept;
    } catch (const kv::Exception &e) {
        std::fprintf(stderr, "Brevikon: %s\n", e.message().toLocal8Bit().constData());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Brevikon: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Brevikon: unbekannter Fehler\n");
    }
    return brv_main::kFailed;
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
    return brv_main::Run();
}
