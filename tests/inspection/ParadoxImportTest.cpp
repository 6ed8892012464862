// Importing an older workstation's Paradox tables, built here with pxlib's own writer in both
// layouts (twelve columns, and the ten without ProbeName and SliderNum).
#include "ParadoxImport.h"
#include "Cp1251.h"
#include "Error.h"
#include "FlawRecord.h"
#include "ParadoxTable.h"
#include "ParadoxWriter.h"
#include "ResultsFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<TFieldLayout> Layout(bool twelve) {
    return ParadoxLayout(twelve);
}

std::string Cells(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + size_t(seed)) % 3);
    return s;
}

class ParadoxImport : public ::testing::Test {
protected:
    void SetUp() override {
        Db = Files.Open();
        Table = &Db->OpenTable("Impedance2");
    }
    std::string Path(const std::string& name) { return (Files.Dir.path() + "/").toStdString() + name; }
    // The refusal's message; fails the test when the file is imported.
    TMessage Refusal(const std::string& name) {
        try {
            ImportParadoxTable(Path(name), *Table);
            ADD_FAILURE() << name << " imported";
        } catch (const TKestaError& e) {
            return e.Message;
        }
        return {};
    }

    TResultsFixture Files;
    std::unique_ptr<TResultsDatabase> Db;
    TResultsTable* Table = nullptr;
};

// Rows of a realistic table: Cyrillic names, C-scans in both kinds of blob block.
std::vector<TOldRow> ManyRows(int n) {
    std::vector<TOldRow> rows;
    for (int i = 0; i < n; ++i) {
        std::string name = "Панель " + std::to_string(i + 1);
        std::string when = "01.02.2009 10:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50);
        int width = 8 + i % 5, height = 6 + i % 3;
        rows.push_back({"00042_" + when + "_" + name, std::to_string(i + 1), name, when,
                        Cells(size_t(width * height), char(i)), width, height, 2, "00042",
                        i % 7 ? "_" : "Годен", "ИП-12, 01201", "00007"});
    }
    return rows;
}

QByteArray Bytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Overwrite(const std::string& path, qint64 at, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST_F(ParadoxImport, BothLayoutsBringTheirRowsConclusionsAndImagesOnce) {
    std::string cut = std::string("00042_15.03.2010 10:20:00_") + "Обшивка фюзеляжа, шпангоут 12";
    cut = QString::fromStdString(cut).left(50).toStdString();
    std::vector<TOldRow> rows = {
        {"00042_01.02.2009 10:00:00_Лонжерон 1", "1", "Лонжерон 1", "01.02.2009 10:00:00", Cells(64 * 40, 1),
         48, 32, 2, "00042", "Годен", "ИП-12, 01201", "00007"},
        {cut, "2", "Обшивка фюзеляжа, шпангоут 12", "15.03.2010 10:20:00", Cells(12 * 10, 2), 12, 10, 1,
         "00042", "Трещина", "ИП-8, 00087", "00003"},
    };
    WriteParadox(Path("Impedance2.DB"), Layout(true), rows);
    TParadoxImport done = ImportParadoxTable(Path("Impedance2.DB"), *Table);
    EXPECT_EQ(done.Read, 2);
    EXPECT_EQ(done.Added, 2);
    std::vector<TResultRow> got = Table->Rows();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Name, "Лонжерон 1");
    EXPECT_EQ(got[0].Conclusion, "Годен");
    EXPECT_EQ(got[0].ProbeName, "ИП-12, 01201");
    EXPECT_EQ(got[0].SliderNum, "00007");
    EXPECT_EQ(got[0].Image, QByteArray::fromStdString(Cells(64 * 40, 1)));
    EXPECT_EQ(got[0].Width, 48);
    EXPECT_EQ(got[0].RecordKey, got[0].ID);
    EXPECT_EQ(got[1].Conclusion, "Трещина");
    EXPECT_TRUE(got[1].RecordKey.isEmpty()) << "a 50-character ID may be cut";
    EXPECT_EQ(got[1].Image, QByteArray::fromStdString(Cells(12 * 10, 2))) << "a small C-scan shares a block";

    // A second import, and one of the older layout holding one new row and one already there.
    EXPECT_EQ(ImportParadoxTable(Path("Impedance2.DB"), *Table).Added, 0);
    std::vector<TOldRow> older = {rows[0],
                                  {"00042_02.02.2009 11:00:00_Нервюра", "3", "Нервюра", "02.02.2009 11:00:00",
                                   "", 0, 0, 0, "00042", "_", "", ""}};
    WriteParadox(Path("Old.DB"), Layout(false), older);
    TParadoxImport old = ImportParadoxTable(Path("Old.DB"), *Table);
    EXPECT_EQ(old.Added, 1);
    got = Table->Rows();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].Name, "Нервюра");
    EXPECT_EQ(got[2].Number, "3");
    EXPECT_TRUE(got[2].ProbeName.isEmpty());
}

TEST_F(ParadoxImport, AFileThatCannotBeReadWholeIsRefusedByNameAndNothingIsImported) {
    std::vector<TOldRow> one = {{"k", "1", "n", "d", "", 0, 0, 0, "00042", "_", "", ""}};
    {
        QFile f(QString::fromStdString(Path("Garbage.DB")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'g'));
    }
    std::vector<TFieldLayout> renamed = Layout(true);
    renamed[2].Name = "Title";
    WriteParadox(Path("Renamed.DB"), renamed, one);
    std::vector<TFieldLayout> eleven = Layout(true);
    eleven.pop_back();
    WriteParadox(Path("Eleven.DB"), eleven, one);
    std::vector<TFieldLayout> retyped = Layout(false);
    retyped[5].Type = pxfAlpha;
    WriteParadox(Path("Retyped.DB"), retyped, one);
    std::vector<TFieldLayout> graphic = Layout(false);
    graphic[4].Type = pxfGraphic;
    WriteParadox(Path("Graphic.DB"), graphic, one);

    // A table of 200 rows in four data blocks, its C-scans in blocks of small blobs; another
    // whose C-scans are one byte shorter, laid out the same in its blob file. And both again
    // with C-scans of a block of their own.
    const std::vector<TOldRow> rows = ManyRows(200);
    for (const char* name : {"Short", "Loop", "NoBlobs", "EmptyBlobs", "Swapped"})
        WriteParadox(Path(std::string(name) + ".DB"), Layout(true), rows);
    std::vector<TOldRow> shorter = rows;
    for (TOldRow& r : shorter)
        r.Image.pop_back();
    WriteParadox(Path("Other.DB"), Layout(true), shorter);
    std::vector<TOldRow> big = ManyRows(3), bigShorter;
    for (TOldRow& r : big)
        r.Image = Cells(5000, 4);
    bigShorter = big;
    for (TOldRow& r : bigShorter)
        r.Image.pop_back();
    // A row more, so the shorter table's blob file does not end where the other's last C-scan would.
    bigShorter.push_back(big[0]);
    WriteParadox(Path("BigSwapped.DB"), Layout(true), big);
    WriteParadox(Path("BigOther.DB"), Layout(true), bigShorter);

    // Half of the last data block gone, as a copy cut off.
    const qint64 dbSize = Bytes(Path("Short.DB")).size();
    ASSERT_TRUE(QFile::resize(QString::fromStdString(Path("Short.DB")), dbSize - 1024));
    // The second block names the first as its next: a loop.
    const QByteArray loop = Bytes(Path("Loop.DB"));
    const qint64 headerSize = uchar(loop[2]) | uchar(loop[3]) << 8, blockSize = uchar(loop[5]) * 1024;
    Overwrite(Path("Loop.DB"), headerSize + blockSize, QByteArray("\x01\x00", 2));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(Path("NoBlobs.MB"))));
    ASSERT_TRUE(QFile::resize(QString::fromStdString(Path("EmptyBlobs.MB")), 0));
    for (const char* name : {"Swapped", "BigSwapped"}) {
        const QString mb = QString::fromStdString(Path(std::string(name) + ".MB"));
        ASSERT_TRUE(QFile::remove(mb));
        ASSERT_TRUE(QFile::copy(QString(mb).replace("Swapped", "Other"), mb));
    }

    struct TCase {
        std::string File;
        const char* Id;
        std::string Named; // the file the message names
    } cases[] = {
        {"Garbage.DB", "IDS_ParadoxRefused", "Garbage.DB"},
        {"Missing.DB", "IDS_ParadoxMissing", "Missing.DB"},
        {"Renamed.DB", "IDS_ParadoxColumn", "Renamed.DB"},
        {"Eleven.DB", "IDS_ParadoxColumnCount", "Eleven.DB"},
        {"Retyped.DB", "IDS_ParadoxColumn", "Retyped.DB"},
        {"Graphic.DB", "IDS_ParadoxColumn", "Graphic.DB"},
        {"Short.DB", "IDS_ParadoxCutShort", "Short.DB"},
        {"Loop.DB", "IDS_ParadoxBlocksDamaged", "Loop.DB"},
        {"NoBlobs.DB", "IDS_ParadoxNoBlobFile", "NoBlobs.MB"},
        {"EmptyBlobs.DB", "IDS_ParadoxEmptyBlobFile", "EmptyBlobs.MB"},
        {"Swapped.DB", "IDS_ParadoxBadBlob", "Swapped.MB"},
        {"BigSwapped.DB", "IDS_ParadoxBadBlob", "BigSwapped.MB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TMessage m = Refusal(c.File);
        EXPECT_EQ(m.Id, c.Id);
        ASSERT_FALSE(m.Args.empty());
        EXPECT_EQ(m.Args[0], Path(c.Named));
        // The whole reason is in the translated text: no untranslated detail line.
        EXPECT_TRUE(m.Detail.empty()) << m.Detail;
        EXPECT_EQ(Table->RowCount(), 0);
    }
    // Sound copies of the same tables import whole.
    EXPECT_EQ(ImportParadoxTable(Path("Other.DB"), *Table).Added, 200);
}

TEST_F(ParadoxImport, RowsWhoseCScanCannotBeReadAreLeftOutAndNamedAndTheRestImported) {
    const std::vector<TOldRow> rows = ManyRows(200);
    WriteParadox(Path("Cut.DB"), Layout(true), rows);
    // The last 4 KiB block of small C-scans cut short after its index of entries: the rows whose
    // C-scans were in it cannot be read, every other row can.
    const qint64 mbSize = Bytes(Path("Cut.MB")).size();
    ASSERT_TRUE(QFile::resize(QString::fromStdString(Path("Cut.MB")), mbSize - 4096 + 400));

    TParadoxImport done = ImportParadoxTable(Path("Cut.DB"), *Table);
    ASSERT_EQ(done.Warnings.size(), 1u);
    const TMessage& w = done.Warnings[0];
    EXPECT_EQ(w.Id, "IDS_ParadoxRowsLeftOut");
    ASSERT_EQ(w.Args.size(), 3u);
    EXPECT_EQ(w.Args[0], Path("Cut.DB"));
    const int leftOut = std::stoi(w.Args[1]);
    EXPECT_GT(leftOut, 0);
    EXPECT_LT(leftOut, 200);
    EXPECT_EQ(done.Read, 200 - leftOut);
    EXPECT_EQ(done.Added, 200 - leftOut);
    // The blob file is written in row order, so the rows left out are the last ones, named from
    // the first of them.
    EXPECT_EQ(w.Args[2].substr(0, w.Args[2].find(',')), std::to_string(200 - leftOut + 1));
    std::vector<TResultRow> got = Table->Rows();
    ASSERT_EQ(got.size(), size_t(200 - leftOut));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].Name.toStdString(), rows[i].Name);
        EXPECT_EQ(got[i].Image, QByteArray::fromStdString(rows[i].Image));
    }
    // Run again on the same table: nothing is added twice, the same rows are named.
    TParadoxImport again = ImportParadoxTable(Path("Cut.DB"), *Table);
    EXPECT_EQ(again.Added, 0);
    ASSERT_EQ(again.Warnings.size(), 1u);
    EXPECT_EQ(again.Warnings[0].Args, w.Args);
}

TEST_F(ParadoxImport, TheRowCountIsTakenFromTheDataBlocksAndAHeaderThatDisagreesIsRefused) {
    const std::vector<TOldRow> rows = ManyRows(200);
    struct TCase {
        int32_t Header; // written over the header's count
        bool Imported;
    } cases[] = {{74, false}, {0, false}, {-1, false}, {199, false}, {201, false}, {200, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Header);
        const std::string name = "Count" + std::to_string(c.Header) + ".DB";
        WriteParadox(Path(name), Layout(true), rows);
        SetHeaderRowCount(Path(name), c.Header);
        if (!c.Imported) {
            TMessage m = Refusal(name);
            EXPECT_EQ(m.Id, "IDS_ParadoxRowCount");
            EXPECT_EQ(m.Args, (std::vector<std::string>{Path(name), std::to_string(c.Header), "200"}));
            EXPECT_EQ(Table->RowCount(), 0);
            continue;
        }
        TParadoxImport done = ImportParadoxTable(Path(name), *Table);
        EXPECT_EQ(done.Read, 200);
        EXPECT_EQ(done.Added, 200);
        std::vector<TResultRow> got = Table->Rows();
        ASSERT_EQ(got.size(), 200u);
        EXPECT_EQ(got[199].Name, "Панель 200");
        EXPECT_EQ(got[199].Image, QByteArray::fromStdString(rows[199].Image));
    }
}

TEST_F(ParadoxImport, NumbersLeftEmptyReadAsZeroAndOthersAsWritten) {
    std::vector<TOldRow> rows;
    const std::optional<int> values[] = {std::nullopt, 0, 1, 48, 65535, -1, -70000};
    for (size_t i = 0; i < std::size(values); ++i)
        rows.push_back({"k" + std::to_string(i), "1", "n", "d", "", values[i], values[i], values[i], "00042",
                        "_", "", ""});
    WriteParadox(Path("Numbers.DB"), Layout(true), rows);
    TParadoxRows read = ReadParadoxRows(LoadParadoxFiles(Path("Numbers.DB")));
    ASSERT_EQ(read.Rows.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        const int expected = values[i].value_or(0);
        EXPECT_EQ(read.Rows[i].Width, expected);
        EXPECT_EQ(read.Rows[i].Height, expected);
        EXPECT_EQ(read.Rows[i].Step, expected);
    }
}

TEST_F(ParadoxImport, TextsAreDecodedByTheTablesCodePage) {
    const std::vector<TOldRow> rows = {{"00042_01.02.2009 10:00:00_Лонжерон ёлка", "1", "Лонжерон ёлка",
                                        "01.02.2009 10:00:00", "", 1, 1, 1, "00042", "Трещина",
                                        "ИП-12, 01201", "00007"}};
    struct TCase {
        int CodePage;
        const char* Refused; // null: imported
        const char* Warning; // null: none
    } cases[] = {{1251, nullptr, nullptr},
                 {866, nullptr, nullptr},
                 {0, nullptr, "IDS_ParadoxCodePageUnstated"},
                 {1252, "IDS_ParadoxCodePage", nullptr},
                 {437, "IDS_ParadoxCodePage", nullptr}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.CodePage);
        const std::string name = "Cp" + std::to_string(c.CodePage) + ".DB";
        WriteParadox(Path(name), Layout(true), rows, c.CodePage);
        if (c.Refused) {
            TMessage m = Refusal(name);
            EXPECT_EQ(m.Id, c.Refused);
            EXPECT_EQ(m.Args, (std::vector<std::string>{Path(name), std::to_string(c.CodePage)}));
            continue;
        }
        TParadoxRows read = ReadParadoxRows(LoadParadoxFiles(Path(name)));
        ASSERT_EQ(read.Rows.size(), 1u);
        EXPECT_EQ(read.Rows[0].Name, "Лонжерон ёлка");
        EXPECT_EQ(read.Rows[0].Conclusion, "Трещина");
        EXPECT_EQ(read.Rows[0].ProbeName, "ИП-12, 01201");
        std::vector<std::string> warnings;
        for (const TMessage& w : read.Warnings)
            warnings.push_back(w.Id);
        EXPECT_EQ(warnings, c.Warning ? std::vector<std::string>{c.Warning} : std::vector<std::string>{});
    }
}

TEST_F(ParadoxImport, AnImageColumnOfBytesHoldsTheCellsInTheField) {
    std::vector<TFieldLayout> bytes = Layout(true);
    bytes[4] = {"Image", pxfBytes, 64};
    const std::vector<TOldRow> rows = {{"a", "1", "n", "d", Cells(64, 1), 8, 4, 1, "00042", "_", "", ""},
                                       {"b", "2", "n", "d", Cells(64, 2), 8, 8, 1, "00042", "_", "", ""}};
    WriteParadox(Path("Bytes.DB"), bytes, rows);
    TParadoxRows read = ReadParadoxRows(LoadParadoxFiles(Path("Bytes.DB")));
    ASSERT_EQ(read.Rows.size(), 2u);
    EXPECT_EQ(read.Rows[0].Image, QByteArray::fromStdString(Cells(64, 1)).left(32));
    EXPECT_EQ(read.Rows[1].Image, QByteArray::fromStdString(Cells(64, 2)));

    // 10 x 10 cells do not fit in 64 bytes: that row is left out and named, the other is read.
    std::vector<TOldRow> wide = rows;
    wide[1].Width = 10;
    wide[1].Height = 10;
    WriteParadox(Path("Wide.DB"), bytes, wide);
    read = ReadParadoxRows(LoadParadoxFiles(Path("Wide.DB")));
    ASSERT_EQ(read.Rows.size(), 1u);
    EXPECT_EQ(read.Rows[0].ID, "a");
    ASSERT_EQ(read.Warnings.size(), 1u);
    EXPECT_EQ(read.Warnings[0].Id, "IDS_ParadoxRowsLeftOut");
    EXPECT_EQ(read.Warnings[0].Args, (std::vector<std::string>{Path("Wide.DB"), "1", "2"}));
    // When no row can be read the table is refused with the first row's reason.
    for (TOldRow& r : wide)
        r.Width = r.Height = 10;
    WriteParadox(Path("AllWide.DB"), bytes, wide);
    TMessage m = Refusal("AllWide.DB");
    EXPECT_EQ(m.Id, "IDS_ParadoxShortImage");
    EXPECT_EQ(m.Args, (std::vector<std::string>{Path("AllWide.DB"), "1"}));
    EXPECT_EQ(Table->RowCount(), 0);
}

TEST_F(ParadoxImport, RowsSharingAnIdAreOneRecordWithItsConclusionAndRowsWithoutAnIdAreKeyed) {
    // An older system stored a long-named record again at every synchronisation: the same cut ID.
    std::string cut = "00042_15.03.2010 10:20:00_Обшивка фюзеляжа, шпангоут 12";
    cut = QString::fromStdString(cut).left(50).toStdString();
    auto copy = [&](const std::string& id, const char* conclusion) {
        return TOldRow{id,
                       "1",
                       "Обшивка фюзеляжа, шпангоут 12",
                       "15.03.2010 10:20:00",
                       Cells(12, 1),
                       4,
                       3,
                       1,
                       "00042",
                       conclusion,
                       "",
                       ""};
    };
    std::vector<TOldRow> rows = {
        copy(cut, "_"),       copy(cut, "Годен"),       copy(cut, "_"),       copy("00042_x", "Трещина"),
        copy("00042_x", "_"), copy("00042_x", "Годен"), copy("00042_y", "_"), copy("00042_y", "_")};
    // Without an ID: keyed from device, date and name; twice the same record, and one that
    // has nothing to be told by.
    rows.push_back({"", "9", "Нервюра", "02.02.2009 11:00:00", "", 0, 0, 0, "42", "_", "", ""});
    rows.push_back({"", "10", "Нервюра", "02.02.2009 11:00:00", "", 0, 0, 0, "42", "Годен", "", ""});
    rows.push_back({"", "11", "", "", "", 0, 0, 0, "00042", "Годен", "", ""});
    WriteParadox(Path("Repeats.DB"), Layout(true), rows);

    TParadoxImport done = ImportParadoxTable(Path("Repeats.DB"), *Table);
    EXPECT_EQ(done.Read, 11);
    EXPECT_EQ(done.Added, 4);
    std::vector<std::string> warnings;
    for (const TMessage& w : done.Warnings)
        warnings.push_back(w.Id + " " + w.Args.at(1));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"IDS_ParadoxRepeatedIds 6", "IDS_ParadoxRowsWithoutKey 1"}));

    std::vector<TResultRow> got = Table->Rows();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].ID, QString::fromStdString(cut));
    EXPECT_EQ(got[0].Conclusion, "Годен");
    EXPECT_EQ(got[1].Conclusion, "Годен") << "the last conclusion that is not _";
    EXPECT_EQ(got[2].Conclusion, "_");
    EXPECT_EQ(got[3].Conclusion, "Годен");
    // The key synchronisation makes for the same record, so it is not stored twice.
    const std::string key = DecodeCp1251(MakeRecordKey(42, "02.02.2009 11:00:00", EncodeCp1251("Нервюра")));
    EXPECT_EQ(got[3].ID.toStdString(), key);
    EXPECT_EQ(got[3].RecordKey.toStdString(), key);

    // Imported again: nothing new.
    EXPECT_EQ(ImportParadoxTable(Path("Repeats.DB"), *Table).Added, 0);
}

TEST_F(ParadoxImport, ATableIsOnlyReadSoAWriteProtectedOneImports) {
    // Whoever runs the import, the file is opened for reading only.
    WriteParadox(Path("Locked.DB"), Layout(true), ManyRows(40));
    std::FILE* f = OpenForReading(Path("Locked.DB"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite("x", 1, 1, f), 0u) << "opened for writing";
    std::fclose(f);

    // A 0444 table and blob file in a folder the user cannot write, read by a user who is not
    // their owner (the test drops to nobody when it runs as root).
    const QByteArray before = Bytes(Path("Locked.DB"));
    for (const char* name : {"Locked.DB", "Locked.MB"})
        ASSERT_EQ(chmod(Path(name).c_str(), 0444), 0);
    ASSERT_EQ(chmod(Files.Dir.path().toLocal8Bit().constData(), 0555), 0);
    auto readAsUser = [&] {
        TParadoxRows read = ReadParadoxRows(LoadParadoxFiles(Path("Locked.DB")));
        return read.Rows.size() == 40 && read.Rows[39].Name == "Панель 40";
    };
    int outcome;
    if (geteuid() != 0) {
        outcome = readAsUser() ? 0 : 1;
    } else {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(77);
            bool ok = false;
            try {
                ok = readAsUser();
            } catch (...) {
            }
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        outcome = WEXITSTATUS(status);
    }
    ASSERT_EQ(chmod(Files.Dir.path().toLocal8Bit().constData(), 0700), 0);
    if (outcome == 77)
        GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(outcome, 0) << "a read-only table was not read";
    EXPECT_EQ(Bytes(Path("Locked.DB")), before);
    EXPECT_EQ(ImportParadoxTable(Path("Locked.DB"), *Table).Added, 40);
}
