/*
 * Checks packing and unpacking of zip archives and of the compressed blobs kept in database
 * fields, with real files in temporary folders. Archives go from the packing functions, or from a
 * helper that writes arbitrary entry names through libzip, into the unpacking functions; the tests
 * then compare the returned file name, the content and what lies in the target folder. The blob
 * tests take the same route with a small header of signature, version byte and claimed length in
 * front of the packed data. Much of the work is about bad input and failed writes: these must end
 * in the expected exception and leave no partial file. The extraction limits are shared state, so
 * a guard object sets them and puts them back.
 */
#include "foundation/hvs_Zip.h"
#include "foundation/hvs_ZipStream.h"
#include "foundation/hvs_Zip_Abbrevia.h"
#include "foundation/hvs_tools.h"
#include "platform/data/kv_memdata.h"
#include "support/kv_smalldisk.h"
#include "support/kv_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <list>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace {

// The fixed seed gives the same bytes in each run, so a failure can be repeated. Random bytes
// hardly compress, which the size and full disk tests rely on.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(gen.bounded(256));
    return data;
}

void writeFile(const QString &name, const QByteArray &data)
{
    QFile f(name);
    // A failed ASSERT ends this helper but not the calling test. The file is flushed and closed
    // when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString &name)
{
    QFile f(name);
    // A missing file gives a marker text, so a comparison can tell it from an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// An archive as a foreign packer could write it: any entry names, in this order.
void foreignArchive(const QString &archive, const QList<QPair<QByteArray, QByteArray>> &entries)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    std::list<QByteArray> keep; // libzip reads the buffers when it closes the archive
    for (const auto &e : entries) {
        if (e.first.endsWith('/')) {
            ASSERT_GE(zip_dir_add(za, e.first.constData(), 0), 0);
            continue;
        }
        const QByteArray &data = keep.emplace_back(e.second);
        // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees
        // it, hence the list that outlives the loop.
        zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(za, e.first.constData(), src, ZIP_FL_ENC_RAW), 0);
    }
    // The archive is written here, not while adding, so write errors show up at this call.
    ASSERT_EQ(zip_close(za), 0);
}

class ZipTest : public ::testing::Test {
protected:
    kvtest::TempDir dir;
};

TEST_F(ZipTest, ArchiveAndUnpackRoundTrip)
{
    // Larger than a typical copy buffer and hardly compressible, so the data has to pass in
    // several pieces or at full length.
    const QByteArray data = randomBytes(300000, 7);
    QDir().mkpath(dir.file("quelle"));
    writeFile(dir.file("quelle/Sicherung.fbk"), data);
    const QString archive = dir.file("Sicherung.zip");
    hvs_Zip::ZipFile(dir.file("quelle/Sicherung.fbk"), archive, "", "Kommentar äö");

    // A leftover value, to prove that the call sets the name itself.
    QString fileName = "alt";
    // The folder "ziel" does not exist yet; unpacking has to create it.
    hvs_Zip::UnzipFirstNoPassword(archive, dir.file("ziel"), fileName);
    EXPECT_EQ(fileName, dir.file("ziel/Sicherung.fbk"));
    EXPECT_EQ(readFile(fileName), data);

    // Looks into the archive with libzip itself, so an error that packing and unpacking share
    // would still show. The entry carries the bare file name without its source folder, and the
    // comment is stored as UTF-8.
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    EXPECT_EQ(zip_get_num_entries(za, 0), 1);
    EXPECT_STREQ(zip_get_name(za, 0, 0), "Sicherung.fbk");
    EXPECT_EQ(QString::fromUtf8(zip_get_archive_comment(za, nullptr, 0)), "Kommentar äö");
    zip_close(za);

    // The second unit must read the same archive; it returns the path instead of filling a
    // parameter.
    EXPECT_EQ(hvs_Zip_Abbrevia::UnzipFile(archive, dir.file("zwei")), dir.file("zwei/Sicherung.fbk"));
}

TEST_F(ZipTest, ZipOverAnExistingArchiveReplacesIt)
{
    writeFile(dir.file("a.txt"), "a");
    writeFile(dir.file("b.txt"), "b");
    const QString archive = dir.file("x.zip");
    // The first archive holds a.txt. Packing b.txt to the same path must leave one entry, not add
    // a second.
    hvs_Zip_Abbrevia::ZipFile(dir.file("a.txt"), archive);
    hvs_Zip::ZipFile(dir.file("b.txt"), archive, "", "");
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    EXPECT_EQ(zip_get_num_entries(za, 0), 1);
    EXPECT_STREQ(zip_get_name(za, 0, 0), "b.txt");
    zip_close(za);
}

TEST_F(ZipTest, PasswordProtectedEntry)
{
    writeFile(dir.file("geheim.txt"), "inhalt");
    hvs_Zip::ZipFile(dir.file("geheim.txt"), dir.file("g.zip"), "Kennwort", "");
    QString fileName;
    // Without the password and with a wrong one the call throws, and in both cases no file may
    // remain under the entry's name.
    EXPECT_THROW(hvs_Zip::UnzipFirstNoPassword(dir.file("g.zip"), dir.file("ohne"), fileName), EhvsZipError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("ohne/geheim.txt")));
    EXPECT_THROW(hvs_Zip::UnzipFirst(dir.file("g.zip"), dir.file("falsch"), "anders", fileName), EhvsZipError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("falsch/geheim.txt")));
    hvs_Zip::UnzipFirst(dir.file("g.zip"), dir.file("mit"), "Kennwort", fileName);
    EXPECT_EQ(readFile(fileName), "inhalt");
}

TEST_F(ZipTest, MissingEmptyAndDamagedArchives)
{
    // Three kinds of bad archive, three outcomes: a missing file raises EInOutError with its path,
    // an empty archive gives an empty name without an exception, and garbage raises EhvsZipError.
    QString fileName = "alt";
    try {
        hvs_Zip::UnzipFirstNoPassword(dir.file("fehlt.zip"), dir.path(), fileName);
        FAIL() << "no exception";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.message(), "Datei " + dir.file("fehlt.zip") + " nicht vorhanden");
    }
    // The end record alone: an archive without entries.
    writeFile(dir.file("leer.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    // The 4 signature bytes and 18 zero bytes are the 22 bytes of an end record with no entries
    // and no comment. The old name "alt" must be cleared, or the caller would take it for an
    // unpacked file.
    hvs_Zip::UnzipFirstNoPassword(dir.file("leer.zip"), dir.file("ziel"), fileName);
    EXPECT_EQ(fileName, "");
    // Whether the target folder gets created for an empty archive is left open.
    EXPECT_TRUE(QDir(dir.file("ziel")).isEmpty() || !QFileInfo::exists(dir.file("ziel")));

    writeFile(dir.file("kaputt.zip"), randomBytes(5000, 3));
    EXPECT_THROW(hvs_Zip::UnzipFirstNoPassword(dir.file("kaputt.zip"), dir.file("ziel"), fileName), EhvsZipError);
    writeFile(dir.file("x.txt"), "x");
    // A missing source file is an EhvsZipError, unlike the missing archive above.
    EXPECT_THROW(hvs_Zip::ZipFile(dir.file("fehlt.txt"), dir.file("neu.zip"), "", ""), EhvsZipError);
}

// Entry names from an archive of unknown origin never leave the target folder.
TEST_F(ZipTest, EntryNamesCannotEscapeTheTargetFolder)
{
    const QString outside = dir.file("draussen");
    // The folder exists, so a write that escaped into it would succeed and be noticed below.
    QDir().mkpath(outside);
    // Each name ends in "x" after a slash or a backslash, and that last part is what must be used:
    // "ziel/../../x" and "C:\x" both become "x" in the target folder.
    const QByteArray names[] = {"../x", "../../x", "ziel/../../x", "..\\x", "./x", (outside + "/x").toUtf8(),
                                "/x", "C:\\x"};
    for (const QByteArray &name : names) {
        const QString target = dir.file("ziel");
        // Starts each round without the "x" of the round before, which would otherwise hide a
        // failed extraction.
        QDir(target).removeRecursively();
        // The folder entry and ".." come first, so both must be passed over before the real file
        // is reached.
        foreignArchive(dir.file("fremd.zip"), {{"ordner/", ""}, {"..", "nichts"}, {name, "böse"}});
        QString fileName;
        hvs_Zip::UnzipFirstNoPassword(dir.file("fremd.zip"), target, fileName);
        EXPECT_EQ(fileName, target + "/x") << name.constData();
        EXPECT_EQ(readFile(target + "/x"), "böse") << name.constData();
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"x"});
        // This is where "../x" would land if it were followed from the target folder.
        EXPECT_FALSE(QFileInfo::exists(dir.file("x"))) << name.constData();
        EXPECT_FALSE(QFileInfo::exists(outside + "/x")) << name.constData();
    }
}

// A name with a line break or another control character is passed over like "..": it would
// show as two lines, or not at all, in every list and log.
TEST_F(ZipTest, EntryNamesWithLineBreaksArePassedOver)
{
    // Besides the ASCII control characters there are two line breaks in UTF-8: U+0085 (c2 85) and
    // U+2028 (e2 80 a8). The literals are split because a following "b" would count as another hex
    // digit of the escape.
    const QByteArray names[] = {"x\n", "a\nb", "a\rb", "ordner/a\nb", "\n", "a\tb", "a\x7f", "a\xc2\x85" "b",
                                "a\xe2\x80\xa8" "b"};
    for (const QByteArray &name : names) {
        const QString target = dir.file("ziel");
        QDir(target).removeRecursively();
        // The bad name stands first, so "gut.txt" is found just when the search goes on after it.
        foreignArchive(dir.file("fremd.zip"), {{name, "böse"}, {"gut.txt", "gut"}});
        QString fileName;
        hvs_Zip::UnzipFirstNoPassword(dir.file("fremd.zip"), target, fileName);
        // Messages print the name in hex, since its control characters would garble the output.
        EXPECT_EQ(fileName, target + "/gut.txt") << name.toHex().constData();
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"gut.txt"})
            << name.toHex().constData();
    }
    // With no usable entry the result is the same as for an empty archive: an empty name and no
    // exception.
    foreignArchive(dir.file("nur.zip"), {{"a\nb", "böse"}});
    QString fileName = "alt";
    hvs_Zip::UnzipFirstNoPassword(dir.file("nur.zip"), dir.file("leer"), fileName);
    EXPECT_EQ(fileName, QString());
}

TEST_F(ZipTest, ALinkInTheTargetFolderIsReplacedNotFollowed)
{
    writeFile(dir.file("wichtig"), "bleibt");
    QDir().mkpath(dir.file("ziel"));
    // Opening ziel/x for writing would normally go through the link and overwrite "wichtig"
    // outside the target folder.
    ASSERT_TRUE(QFile::link(dir.file("wichtig"), dir.file("ziel/x")));
    foreignArchive(dir.file("fremd.zip"), {{"x", "neu"}});
    QString fileName;
    hvs_Zip::UnzipFirstNoPassword(dir.file("fremd.zip"), dir.file("ziel"), fileName);
    EXPECT_EQ(readFile(dir.file("wichtig")), "bleibt");
    // The link must be gone and a regular file in its place.
    EXPECT_FALSE(QFileInfo(dir.file("ziel/x")).isSymLink());
    EXPECT_EQ(readFile(dir.file("ziel/x")), "neu");
}

// Sets the bounds of extraction for one test.
struct LimitsForTest {
    // SetExtractLimits returns the limits it replaces. Keeping them here and restoring them in the
    // destructor also works when a failed ASSERT leaves the test early.
    explicit LimitsForTest(const hvs_Zip::TExtractLimits &l) : previous(hvs_Zip::SetExtractLimits(l)) {}
    ~LimitsForTest() { hvs_Zip::SetExtractLimits(previous); }
    hvs_Zip::TExtractLimits previous;
};

// Writes the uncompressed size into the local and the central header of the only entry, as a
// forged archive would.
void forgeDeclaredSize(const QString &archive, quint32 size)
{
    QByteArray zip = readFile(archive);
    // The local header stands before the data and the central one after it, so the first must have
    // the smaller offset.
    const qsizetype local = zip.indexOf("PK\x03\x04"), central = zip.indexOf("PK\x01\x02");
    ASSERT_GE(local, 0);
    ASSERT_GT(central, local);
    // The uncompressed size is a little-endian 32-bit field at offset 22 of the local header and
    // at offset 24 of the central header. Both are changed so that they agree.
    qToLittleEndian<quint32>(size, zip.data() + local + 22);
    qToLittleEndian<quint32>(size, zip.data() + central + 24);
    writeFile(archive, zip);
}

TEST_F(ZipTest, OversizedEntriesAreRefusedAndLeaveNothing)
{
    const QString target = dir.file("ziel");
    // Unpacks into a fresh target and expects three things: EhvsZipError, a file name that stays
    // empty, and no entry in the target folder, hidden ones included.
    const auto refused = [&](const QString &archive) {
        QDir(target).removeRecursively();
        QString fileName;
        try {
            hvs_Zip::UnzipFirstNoPassword(archive, target, fileName);
            // ADD_FAILURE records the error and goes on, so the checks for leftovers still run.
            ADD_FAILURE() << "extracted " << archive.toStdString();
        } catch (const EhvsZipError &) {
        }
        EXPECT_EQ(fileName, QString());
        // A folder that was never created lists as empty too, so both outcomes pass.
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    };
    // 48 MiB of zeros pack about a thousand to one, beyond any real file of the system.
    writeFile(dir.file("nullen"), QByteArray(48 << 20, '\0'));
    hvs_Zip::ZipFile(dir.file("nullen"), dir.file("bombe.zip"), {}, {});
    // Makes sure of the precondition: 48 MiB in less than 1 MiB is a ratio above 48 to 1.
    ASSERT_LT(QFileInfo(dir.file("bombe.zip")).size(), 1 << 20);
    refused(dir.file("bombe.zip"));
    // The same when the headers claim a small entry: the bytes written count.
    forgeDeclaredSize(dir.file("bombe.zip"), 100);
    refused(dir.file("bombe.zip"));

    // Random data barely packs; it is refused by its size alone.
    writeFile(dir.file("zufall"), randomBytes(3 << 20, 7));
    hvs_Zip::ZipFile(dir.file("zufall"), dir.file("gross.zip"), {}, {});
    {
        // The limit of 2 MiB lies below the 3 MiB entry. The inner block ends the guard, so the
        // earlier limits are back before the next extraction.
        LimitsForTest small({.MaxSize = 2 << 20});
        refused(dir.file("gross.zip"));
        forgeDeclaredSize(dir.file("gross.zip"), 100);
        refused(dir.file("gross.zip"));
    }
    // Packed anew, because the forged size is still in the old archive.
    hvs_Zip::ZipFile(dir.file("zufall"), dir.file("gross.zip"), {}, {});
    QString fileName;
    hvs_Zip::UnzipFirstNoPassword(dir.file("gross.zip"), target, fileName);
    // With the earlier limits the same content is accepted at its full 3 MiB.
    EXPECT_EQ(QFileInfo(fileName).size(), 3 << 20);
    // Small files may pack as well as they like.
    writeFile(dir.file("klein"), QByteArray(1 << 20, 'x'));
    hvs_Zip::ZipFile(dir.file("klein"), dir.file("klein.zip"), {}, {});
    hvs_Zip::UnzipFirstNoPassword(dir.file("klein.zip"), target, fileName);
    // 1 MiB of a single letter packs extremely well and is still accepted, so the ratio alone does
    // not lead to a refusal.
    EXPECT_EQ(readFile(fileName), QByteArray(1 << 20, 'x'));
}

TEST(CompressedBlob, RoundTrip)
{
    // Covers the empty input, a single byte, data that packs well, data that hardly packs, and
    // text with umlauts and CR LF, which must come back byte for byte.
    const QByteArray inputs[] = {QByteArray(), QByteArray("a"), QByteArray(100000, 'x'), randomBytes(1 << 20, 11),
                                 QByteArray("Brief an Müller\r\n", -1)};
    for (const QByteArray &data : inputs) {
        const QByteArray blob = hvs_Zip::CompressBytes(data);
        // A blob starts with the four letters KVZB and the version byte 1, even when the content
        // is empty.
        EXPECT_TRUE(blob.startsWith("KVZB\x01"));
        EXPECT_EQ(hvs_Zip::DecompressBytes(blob), data) << data.size();
    }
    // Proves that the data is really compressed and not just wrapped.
    EXPECT_LT(hvs_Zip::CompressBytes(QByteArray(100000, 'x')).size(), 1000);
}

TEST(CompressedBlob, ForeignOrDamagedDataIsRefused)
{
    // The text has 34 bytes, so 20 copies make 680. The claimed length starts at byte 5,
    // little-endian in 8 bytes.
    const QByteArray good = hvs_Zip::CompressBytes(QByteArray("Inhalt eines gespeicherten Briefes", -1).repeated(20));
    QByteArray flipped = good;
    // A changed byte in the middle hits the packed data, not the header.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x55);
    QByteArray wrongVersion = good;
    // Byte 4 is the version; a 2 there must be refused, not read as version 1.
    wrongVersion[4] = 2;
    QByteArray longer = good;
    // Raises the lowest length byte, so the header claims 681 bytes while 680 come out.
    longer[5] = char(longer[5] + 1);
    QByteArray huge = good;
    // Byte 12 is the highest length byte; 0x40 there claims more than 2 to the power of 62 bytes.
    huge[12] = 0x40;
    // Cut data, a bare signature and extra bytes after the end are refused as well. An empty blob
    // is damaged data here, not the same as a NULL blob.
    const QByteArray cases[] = {
        QByteArray(), QByteArray("KVZB"), QByteArray("ECL\x01garbage", 11), QByteArray("x").repeated(100),
        good.left(good.size() - 3), flipped, wrongVersion, longer, huge, good + "zusatz",
    };
    for (const QByteArray &blob : cases)
        EXPECT_THROW(hvs_Zip::DecompressBytes(blob), EhvsZipError) << blob.toHex().left(40).constData();
}

// The length in the header is only a claim: a blob of a few dozen bytes that claims almost a
// gigabyte is refused as damaged without reserving that memory first. The child process has too
// little address space to hold the claim.
TEST(CompressedBlob, ALengthClaimReservesNoMemory)
{
    QByteArray blob = hvs_Zip::CompressBytes(QByteArray("Inhalt eines gespeicherten Briefes ").repeated(20));
    // Keeps the premise true: the real content is 700 bytes and packs into less than 80.
    ASSERT_LT(blob.size(), 80);
    // Overwrites the 8 length bytes after signature and version with 973 MiB.
    qToLittleEndian<quint64>(quint64(973) << 20, blob.data() + 5);
    // The memory limit would stay in force for the tests that follow, so it is set in a child
    // process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (FILE *f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            fclose(f);
        }
        // The first number in statm is the size of the address space in pages. The child may grow
        // by 256 MiB beyond that, so reserving 973 MiB in one go must fail.
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        const rlimit limit{room, room};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(10);
        // The child reports through its exit code and leaves with _exit, which runs no exit
        // handlers and flushes no output buffers copied from the parent. Codes from 10 up name the
        // kind of failure; 10 means that the limit could not be set.
        try {
            hvs_Zip::DecompressBytes(blob);
            _exit(11);
        } catch (const EhvsZipError &) {
            _exit(0);
        } catch (const std::bad_alloc &) {
            _exit(12);
        } catch (...) {
            _exit(13);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11 accepted, 12 out of memory, 13 another error";
}

// Damage anywhere gives an exception or (where zlib cannot tell) the right length, never a crash.
TEST(CompressedBlob, RandomDamage)
{
    // Half random and half repeated bytes, so damage can hit both poorly and highly packed parts.
    const QByteArray data = randomBytes(20000, 5) + QByteArray(20000, 'z');
    const QByteArray good = hvs_Zip::CompressBytes(data);
    QRandomGenerator gen(99);
    int refused = 0;
    // Each round overwrites 1 to 4 bytes with random values, and about one round in four also cuts
    // the end off. The fixed seed makes the 2000 rounds the same in each run.
    for (int i = 0; i < 2000; ++i) {
        QByteArray blob = good;
        const int flips = 1 + int(gen.bounded(4));
        for (int f = 0; f < flips; ++f)
            blob[gen.bounded(int(blob.size()))] = char(gen.bounded(256));
        if (gen.bounded(4) == 0)
            blob.truncate(gen.bounded(int(blob.size())));
        try {
            // Compares just the length: a new byte may equal the old one, or the damage may go
            // unnoticed by the decompressor.
            EXPECT_EQ(hvs_Zip::DecompressBytes(blob).size(), data.size());
        } catch (const EhvsZipError &) {
            ++refused;
        }
    }
    // Keeps the test from passing when damage is mostly accepted: at least 1901 of the 2000 rounds
    // must be refused.
    EXPECT_GT(refused, 1900);
}

TEST(CompressedBlob, NullBlobsAndFiles)
{
    kvtest::TempDir dir;
    writeFile(dir.file("dokument"), randomBytes(5000, 1));
    const std::optional<QByteArray> blob = hvs_Zip::FileToBlobBytes(dir.file("dokument"));
    ASSERT_TRUE(blob.has_value());
    // Old content, to show that the call replaces it and does not append.
    QByteArray stream = "alt";
    EXPECT_TRUE(hvs_Zip::BlobBytesToStream(blob, stream));
    EXPECT_EQ(stream, readFile(dir.file("dokument")));
    EXPECT_TRUE(hvs_Zip::BlobBytesToFile(blob, dir.file("kopie")));
    EXPECT_EQ(readFile(dir.file("kopie")), readFile(dir.file("dokument")));

    // A file that is missing becomes a NULL blob, not an exception.
    EXPECT_FALSE(hvs_Zip::FileToBlobBytes(dir.file("fehlt")).has_value());
    EXPECT_FALSE(hvs_Zip::BlobBytesToStream(std::nullopt, stream));
    // For a NULL blob the call returns false and also empties the stream, so no content of an
    // earlier record stays behind.
    EXPECT_TRUE(stream.isEmpty());
    EXPECT_FALSE(hvs_Zip::BlobBytesToFile(std::nullopt, dir.file("kopie")));
    // The copy written above is removed for a NULL blob, for the same reason.
    EXPECT_FALSE(QFileInfo::exists(dir.file("kopie")));

    // A damaged blob leaves no half-written file behind.
    EXPECT_THROW(hvs_Zip::BlobBytesToFile(QByteArray("kaputt"), dir.file("kopie")), EhvsZipError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("kopie")));
    // A password for a blob that was packed without one is refused.
    EXPECT_THROW(hvs_Zip::BlobBytesToStream(blob, stream, "Kennwort"), EhvsZipError);
}

// The same on a blob field of a dataset.
TEST(CompressedBlob, BlobField)
{
    kvtest::TempDir dir;
    writeFile(dir.file("brief.kvd"), randomBytes(20000, 4));
    TMemData data;
    TField *druck = data.AddField("DRUCK", ftBlob);
    data.Open();
    // The record must be in insert or edit state before the field is written, and Post stores it
    // before the field is read back.
    data.Append();
    hvs_Zip::FileToBlob(*druck, dir.file("brief.kvd"));
    data.Post();
    EXPECT_TRUE(druck->AsBytes().startsWith("KVZB"));
    QByteArray stream;
    EXPECT_TRUE(hvs_Zip::BlobToStream(*druck, stream));
    EXPECT_EQ(stream, readFile(dir.file("brief.kvd")));
    EXPECT_TRUE(hvs_Zip::BlobToFile(*druck, dir.file("zurueck.kvd")));
    EXPECT_EQ(readFile(dir.file("zurueck.kvd")), stream);

    data.Edit();
    // The field held a document before. A missing file must overwrite it with NULL, not leave the
    // old value.
    hvs_Zip::FileToBlob(*druck, dir.file("fehlt.kvd"));
    data.Post();
    EXPECT_TRUE(druck->IsNull());
    EXPECT_FALSE(hvs_Zip::BlobToStream(*druck, stream));
    EXPECT_TRUE(stream.isEmpty());
    EXPECT_FALSE(hvs_Zip::BlobToFile(*druck, dir.file("zurueck.kvd")));
    // The file unpacked earlier must disappear with the NULL value.
    EXPECT_FALSE(QFileInfo::exists(dir.file("zurueck.kvd")));
}

// A file that cannot be written is named with the reason in German (the system says it in English).
TEST(Zip, AFileThatCannotBeWrittenIsNamedWithTheReasonInGerman)
{
    kvtest::TempDir dir;
    // The folder "fehlt" does not exist and is not created here, unlike the target folder when an
    // archive is unpacked.
    const QString target = dir.file(QStringLiteral("fehlt/daten.txt"));
    try {
        hvs_Zip::BlobBytesToFile(hvs_Zip::CompressBytes("Inhalt"), target);
        FAIL() << "must raise";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Datei %1 kann nicht geschrieben werden: Datei oder Ordner nicht gefunden").arg(target));
    }
}

// A disk that fills up while a file is written names the full disk and its folder (Qt called it an
// unknown error), and costs nothing: a file of that name from before stays as it was, nothing
// half-written is left.
TEST(Zip, AFullDiskIsNamedWithItsFolderAndLeavesNothingHalfWritten)
{
    kvtest::SmallDisk disk(4 << 20);
    // Where the small disk cannot be mounted, the test is skipped with the reason instead of
    // failing.
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    kvtest::TempDir dir;
    // 1 MiB of random data stays about that large when packed, so the writes need real room on the
    // disk.
    const QByteArray data = randomBytes(1 << 20, 11);
    const QString archive = dir.file(QStringLiteral("daten.zip"));
    // An ASSERT inside the helper would end just the helper; this wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(foreignArchive(archive, {{"daten.bin", data}}));
    const struct {
        const char *name;
        const char *target; // a file of that name lies there before
        // Each case brings its own way to write, while the checks around it are shared.
        std::function<void(const QString &folder)> write;
    } cases[] = {
        {"unpacking", "daten.bin",
         [&](const QString &folder) {
             QString fileName;
             hvs_Zip::UnzipFirstNoPassword(archive, folder, fileName);
         }},
        {"a blob into a file", nullptr,
         [&](const QString &folder) { hvs_Zip::BlobBytesToFile(hvs_Zip::CompressBytes(data), QDir(folder).filePath("blob.bin")); }},
        {"a streamed archive", "sicherung.zip",
         [&](const QString &folder) {
             hvs_Zip::TZipEntryWriter zip(QDir(folder).filePath("sicherung.zip"), QStringLiteral("daten.bin"));
             // The writer reports a full disk by a short count, not by an exception here. The case
             // turns it into one, so the shared check can read the message.
             if (zip.write(data) != data.size())
                 throw kv::Exception(zip.errorString());
             zip.Finish();
         }},
    };
    const QString folder = disk.file(QStringLiteral("Ziel"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        // A case without a target starts with an empty folder, so nothing has to be preserved.
        const QString before = c.target ? QDir(folder).filePath(QString::fromLatin1(c.target)) : QString();
        if (c.target)
            writeFile(before, "von vorher");
        // Taken with hidden files before the write. The same list afterwards proves that no
        // temporary file is left.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        ASSERT_TRUE(disk.fill(16 << 10));
        try {
            c.write(folder);
            ADD_FAILURE() << "written onto a full disk";
        } catch (const kv::Exception &e) {
            for (const QString &part : {QStringLiteral("Auf dem Datenträger ist kein Platz mehr"), QStringLiteral("Ordner \"%1\"").arg(folder)})
                EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << " in: " << e.message().toStdString();
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
        if (c.target) {
            EXPECT_EQ(readFile(before), QByteArray("von vorher"));
            // Removed so that the later write with room starts without an older file.
            QFile::remove(before);
        }
        disk.unfill();
        // with room, the same write succeeds
        c.write(folder);
        // Frees the space of this case, since the next one uses the same 4 MiB disk and folder.
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}

} // namespace
