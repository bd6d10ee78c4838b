#pragma once
// The shell's data module on the product database: the connection file, the schema open (create
// or upgrade, then seed or clean) and the session of the logged-in user. The settings file holds
// the signum of the last login.
#include "shell/kvShellDB.h"
#include "database/data/hvsFIBDatabase.h"
#include "database/schema/hvsFIBDef.h"
#include "platform/core/kv_datetime.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDate>
#include <memory>

class ThvsIniFile;

class TkvShellDBFirebird : public TkvShellDB {
public:
    // ConfigPath: a connection file name beside the executable ("Korvanel.ibconf"), or an
    // absolute path (tests). Ini: the settings file of the session (the program's own when null).
    explicit TkvShellDBFirebird(const QString &ConfigPath, ThvsIniFile *Ini = nullptr);
    ~TkvShellDBFirebird() override;

    // Connects and creates or upgrades the schema with the program date; seeds a new database.
    // Raises EhvsIBDefException (with its code) when the schema cannot be opened.
    TibDBOpenResult OpenDatabase(kv::TDateTime ProgramDate);
    void CloseDatabase();

    bool CheckPasswort(const QString &Signum, qint32 Hash) override;
    int GetAnmeldung(int Kind) override;
    void SetPasswort(bool ForUser, qint32 Hash) override;
    QString GetNutzerText(bool WantSignum) override;
    bool GemeindeschlLeer() override;
    void LoadEinstellungen(bool AfterSettings) override;
    bool TourModus() const override { return tourModus_; }
    bool AdisBereitst() const override { return adisBereitst_; }
    QString ConfigFile() const override;
    kv::fb::Database &Database() override { return db_; }

    ThvsFIBDatabase &db() { return db_; }

private:
    ThvsIniFile &ini() const;

    ThvsFIBDatabase db_;
    kv::fb::Transaction tr_{db_};
    kv::fb::Transaction trJob_{db_};
    THvsFIBDef def_;
    ThvsIniFile *ini_;
    int job_ = 0;
    int nutzerID_ = 0;
    int rechte_ = 0;
    QDate anmeldeDatum_;
    QString signum_; // whose session it is
    bool tourModus_ = true;
    bool adisBereitst_ = false;
};
