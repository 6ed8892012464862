// Importing an older workstation's Paradox tables, built here with pxlib's own writer in both
// layouts (twelve columns, and the ten without ProbeName and SliderNum).
#include "ParadoxImport.h"
#include "Cp1251.h"
#include "Error.h"
#include "ResultsFixture.h"

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct TOldRow {
    std::string Id, Number, Name, DateTime; // UTF-8; written as Windows-1251
    std::string Image;
    int Width, Height, Step;
    std::string Device, Conclusion, Probe, Slider;
};

struct TFieldLayout {
    const char* Name;
    char Type;
    int Length;
};

void* Allocate(pxdoc_t*, size_t size, const char*) {
    return std::calloc(1, size);
}
void* Reallocate(pxdoc_t*, void* p, size_t size, const char*) {
    return std::realloc(p, size);
}
void Release(pxdoc_t*, void* p) {
    std::free(p);
}
void Quiet(pxdoc_t*, int, const char*, void*) {}

// Writes path (and its .MB blob file) with the given columns.
void WriteParadox(const std::string& path, const std::vector<TFieldLayout>& columns,
                  const std::vector<TOldRow>& rows) {
    pxdoc_t* doc = PX_new3(Quiet, Allocate, Reallocate, Release, nullptr);
    auto* fields = static_cast<pxfield_t*>(std::calloc(columns.size(), sizeof(pxfield_t)));
    for (size_t i = 0; i < columns.size(); ++i) {
        fields[i].px_fname = strdup(columns[i].Name);
        fields[i].px_ftype = columns[i].Type;
        fields[i].px_flen = columns[i].Length;
    }
    ASSERT_GE(PX_create_file(doc, fields, int(columns.size()), path.c_str(), pxfFileTypNonIndexDB), 0);
    std::string mb = path.substr(0, path.size() - 3) + ".MB";
    ASSERT_GE(PX_set_blob_file(doc, mb.c_str()), 0);
    for (const TOldRow& r : rows) {
        std::vector<char> data(size_t(PX_get_recordsize(doc)), 0);
        const std::string texts[] = {r.Id, r.Number, r.Name,   r.DateTime,   "",      "",
                                     "",   "",       r.Device, r.Conclusion, r.Probe, r.Slider};
        const int numbers[] = {0, 0, 0, 0, 0, r.Width, r.Height, r.Step};
        int offset = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            char* at = data.data() + offset;
            if (columns[i].Type == pxfAlpha) {
                std::string raw = EncodeCp1251(texts[i]);
                PX_put_data_alpha(doc, at, columns[i].Length, raw.data());
            } else if (columns[i].Type == pxfLong) {
                PX_put_data_long(doc, at, 4, numbers[i]);
            } else if (columns[i].Type == pxfBLOb) {
                std::string bytes = r.Image;
                PX_put_data_blob(doc, at, columns[i].Length, bytes.data(), int(bytes.size()));
            }
            offset += columns[i].Length;
        }
        ASSERT_GE(PX_put_record(doc, data.data()), 0);
    }
    PX_close(doc);
    PX_delete(doc);
}

std::vector<TFieldLayout> Layout(bool twelve) {
    std::vector<TFieldLayout> f = {{"ID", pxfAlpha, 50},          {"Number", pxfAlpha, 6},
                                   {"Name", pxfAlpha, 32},        {"DateTime", pxfAlpha, 20},
                                   {"Image", pxfBLOb, 10},        {"Width", pxfLong, 4},
                                   {"Height", pxfLong, 4},        {"Step", pxfLong, 4},
                                   {"DeviceNumber", pxfAlpha, 5}, {"Conclusion", pxfAlpha, 50}};
    if (twelve) {
        f.push_back({"ProbeName", pxfAlpha, 50});
        f.push_back({"SliderNum", pxfAlpha, 50});
    }
    return f;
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
    std::string Path(const char* name) { return (Files.Dir.path() + "/" + name).toStdString(); }

    TResultsFixture Files;
    std::unique_ptr<TResultsDatabase> Db;
    TResultsTable* Table = nullptr;
};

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

TEST_F(ParadoxImport, OtherFilesAreRefusedAndNothingIsImported) {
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

    std::vector<TOldRow> scanned = {{"k", "1", "n", "d", Cells(3000, 1), 60, 50, 1, "00042", "_", "", ""}};
    WriteParadox(Path("Cut.DB"), Layout(true), scanned);
    // One byte short of the C-scan's end: its block follows the file's header block of 4096
    // bytes, and its data its 9-byte block header.
    ASSERT_TRUE(QFile::resize(QString::fromStdString(Path("Cut.MB")), 4096 + 9 + 3000 - 1));

    for (const char* name : {"Garbage.DB", "Missing.DB", "Renamed.DB", "Eleven.DB", "Retyped.DB", "Cut.DB"}) {
        SCOPED_TRACE(name);
        try {
            ImportParadoxTable(Path(name), *Table);
            ADD_FAILURE() << "imported";
        } catch (const TKestaError& e) {
            EXPECT_EQ(e.Message.Id, "IDS_ParadoxRefused");
            EXPECT_FALSE(e.Message.Detail.empty());
        }
        EXPECT_EQ(Table->RowCount(), 0);
    }
}
