#pragma once
// One zip entry written while its data arrives (a streamed backup has no file to pack): the
// archive is written into a temporary file beside the target, deflated on the fly, and replaces
// the target only when finished, so a failure leaves an earlier archive of the same name intact.
// Entries past 4 GB get their sizes as ZIP64 fields.
#include "foundation/hvs_Zip.h"

#include <QIODevice>
#include <QString>
#include <memory>

namespace hvs_Zip {

class TZipEntryWriter : public QIODevice {
public:
    // Opens the temporary archive (owner read and write only) and begins the entry EntryName.
    TZipEntryWriter(const QString &ArchiveName, const QString &EntryName);
    ~TZipEntryWriter() override; // without Finish: the temporary archive is removed
    TZipEntryWriter(const TZipEntryWriter &) = delete;
    TZipEntryWriter &operator=(const TZipEntryWriter &) = delete;

    // Ends the entry, writes the directory and puts the archive in place of ArchiveName.
    void Finish();
    qint64 UncompressedSize() const;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace hvs_Zip
