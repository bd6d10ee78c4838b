#pragma once
// The per-user settings file: a plain ini file read and written with the rules of the Windows
// profile functions. Sections and idents match without regard to case, blanks around idents and
// values are dropped on reading, a value in matching quotes loses them, the first of two equal
// sections or idents counts. Every write reaches the file at once (there is no save), atomically,
// under a lock beside the file, so that two programs writing one file lose nothing; a write that
// fails raises EIniFileError. Files are written as UTF-8; a file that is no valid UTF-8 is read as
// Windows-1252.
#include "platform/core/kv_error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class EIniFileError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

class ThvsIniFile {
public:
    explicit ThvsIniFile(const QString &FileName);

    QString FileName() const { return fileName_; }

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    // Decimal, or hexadecimal with "$" or "0x"; Default for anything else.
    int ReadInteger(const QString &Section, const QString &Ident, int Default) const;
    void WriteInteger(const QString &Section, const QString &Ident, int Value);
    // A stored integer other than 0 is True; written as "1" or "0".
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    void WriteBool(const QString &Section, const QString &Ident, bool Value);

    bool SectionExists(const QString &Section) const;
    bool ValueExists(const QString &Section, const QString &Ident) const;
    void ReadSection(const QString &Section, QStringList &Idents) const;
    void ReadSections(QStringList &Sections) const;
    // Lines "ident=value".
    void ReadSectionValues(const QString &Section, QStringList &Values) const;
    void EraseSection(const QString &Section);
    void DeleteKey(const QString &Section, const QString &Ident);

    // A string list as Name_count and Name_Line_0 ... Name_Line_<count-1>.
    void ReadStrings(const QString &Section, const QString &Name, QStringList &Strings) const;
    void WriteStrings(const QString &Section, const QString &Name, const QStringList &Strings);
    // Default when missing, no number, below 0 or above Max.
    int ReadIntegerRange(const QString &Section, const QString &Ident, int Max, int Default) const;

    // One locked read-modify-write of the file holding several changes; used by callers that store
    // a group of values which must not be seen half written.
    class Batch;
    void Update(const std::function<void(Batch &)> &change);

private:
    struct Snapshot;
    // The file as last read; read again when the file on disk is another one or has changed.
    std::shared_ptr<const Snapshot> snapshot() const;
    QStringList load() const;
    void modify(const std::function<void(QStringList &)> &change);

    QString fileName_;
    mutable std::mutex cacheMutex_;
    mutable std::shared_ptr<const Snapshot> cache_;
};

class ThvsIniFile::Batch {
public:
    void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    void WriteInteger(const QString &Section, const QString &Ident, int Value);
    void WriteBool(const QString &Section, const QString &Ident, bool Value);
    void EraseSection(const QString &Section);
    void DeleteKey(const QString &Section, const QString &Ident);

private:
    friend class ThvsIniFile;
    explicit Batch(QStringList &lines) : lines_(lines) {}
    QStringList &lines_;
};

namespace Hvs_ini {

// "Halvorsted" from the start.
QString MakerName();
void SetMakerName(const QString &Name);
// Empty until the program sets its product name.
QString ProductName();
void SetProductName(const QString &Name);

// hvs_SHFolder::GetUserAppDataFolder with the product and maker names.
QString GetIniFolder();

// The program's one settings file, created on the first call: GetIniFolder() followed by the
// executable's name with the extension ".ini". The path is fixed by that first call.
ThvsIniFile &IniFile();

} // namespace Hvs_ini
