// The system software's file work: FPGA records from bitstreams, ready records and their refusals,
// the loader out of a system package and its data address.
#include "SystemFiles.h"

#include "ArcStream.h"
#include "ArchiveHeader.h"
#include "Error.h"
#include "Items.h"
#include "LittleEndian.h"
#include "RecordBuilding.h"
#include "StreamFiles.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SystemFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id, so test processes running at once do not share
        // or remove each other's files.
        Dir = fs::temp_directory_path() / ("kesta-sysfiles-" + std::to_string(getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Write(const std::string& name, const TByteVec& bytes) {
        std::string path = (Dir / name).string();
        EXPECT_TRUE(SaveFile(TArcStream(bytes), path));
        return path;
    }
    // Static so it can read files outside Dir, such as the committed fixtures.
    static TByteVec Read(const fs::path& path) {
        TArcStream s;
        EXPECT_GE(AppendFile(s, path.string()), 0) << path;
        return s.Bytes;
    }
    // Returns the message id of a TKestaError, or "none" if nothing was thrown; other exception
    // types pass through to the test.
    static std::string ErrorId(const std::function<void()>& run) {
        try {
            run();
        } catch (const TKestaError& e) {
            return e.Message.Id;
        }
        return "none";
    }

    fs::path Dir;
};

// A record of the given items, Length set to its byte count.
TByteVec Record(std::initializer_list<std::pair<int16_t, TByteVec>> items, bool compressBody = false) {
    // Items are appended in the order given; only item 1 is compressed, and only when compressBody
    // is set.
    TArcStream r(true);
    for (auto& [id, data] : items)
        AppendItem(r, id, data.data(), data.size(), compressBody && id == 1);
    // The record's first four bytes become its total byte count, the Length that the readers walk
    // by.
    PutU32(r.Bytes.data(), uint32_t(r.Bytes.size()));
    return std::move(r.Bytes);
}

TByteVec Bitstream() {
    TByteVec b(3000);
    // The i / 251 term changes the sequence as i grows, so the body is not one short repeated
    // pattern and a compress-then-read round trip is tested on varied bytes.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 7 + i / 251);
    return b;
}

} // namespace

TEST_F(SystemFiles, BitstreamBecomesARecordSavedBesideIt) {
    std::string rbf = Write("cyclone.rbf", Bitstream());
    // An older, longer record is replaced, not partly overwritten.
    Write("cyclone.arc", TByteVec(20000, 0x5A));
    TByteVec record = LoadFpgaFile(rbf, 101);

    TByteVec saved = Read(Dir / "cyclone.arc");
    // The record returned and the one saved beside the bitstream are the same bytes, and the
    // 20000-byte older file is fully replaced, not left with a longer tail.
    EXPECT_EQ(saved, record);
    EXPECT_FALSE(fs::exists(Dir / "cyclone.arc.part"));
    ASSERT_GE(record.size(), 8u);
    EXPECT_EQ(GetU32(record.data()), record.size());
    EXPECT_EQ(GetU16(record.data() + 6), 0x0005);

    TArcStream s(record);
    TByteVec header, body;
    ASSERT_GE(ReadItemBytes(s, 0, 0, header), 0);
    ASSERT_EQ(header.size(), size_t(TArchiveHeader::ByteSize));
    EXPECT_EQ(GetU16(&header[0]), 2);
    EXPECT_EQ(GetU16(&header[2]), 1);
    // The third field of item 0 is the version argument, 101.
    EXPECT_EQ(GetU16(&header[4]), 101);
    EXPECT_TRUE(ItemInfo(s, 0, 1).Header.Compressed());
    ASSERT_GE(ReadItemBytes(s, 0, 1, body), 0);
    EXPECT_EQ(body, Bitstream());
}

TEST_F(SystemFiles, RecordsBuiltFromTheFixtureBitstreamMatchThePackedOne) {
    std::string out = (Dir / "fpga.arc").string();
    // Byte for byte the committed record, so any change to how records are built or compressed
    // shows up here.
    EXPECT_EQ(BuildFpgaRecord(KESTA_TEST_DATA "/parts/fpga.rbf", 102, out),
              Read(KESTA_TEST_DATA "/fpga-102.arc"));
}

TEST_F(SystemFiles, OnlyALowerCaseRbfIsConverted) {
    TByteVec ready = Record({{0, TByteVec(22, 0x11)}, {1, TByteVec(40, 0x22)}});
    // A trailing stretch past the record's Length is handed on as it is; the padding cuts it later.
    TByteVec withTail = ready;
    // The 16 bytes past Length are returned as they are, since only a lower-case .rbf is
    // converted.
    withTail.insert(withTail.end(), 16, 0xFF);
    for (const char* name : {"image.RBF", "image.arc", "image.Rbf", "image"}) {
        SCOPED_TRACE(name);
        std::string path = Write(name, withTail);
        EXPECT_FALSE(IsFpgaBitstream(path));
        EXPECT_EQ(LoadFpgaFile(path, 101), withTail);
        // Each file is removed after its case, so the closing emptiness check proves no converted
        // record was written beside any of them.
        fs::remove(path);
    }
    // The path does not exist; the decision rests on the name alone.
    EXPECT_TRUE(IsFpgaBitstream((Dir / "image.rbf").string()));
    EXPECT_TRUE(fs::is_empty(Dir));
}

TEST_F(SystemFiles, ReadyRecordsThatCannotBeWalkedAreRefused) {
    TByteVec good = Record({{0, TByteVec(22, 0x11)}, {1, TByteVec(40, 0x22)}});
    auto withLength = [&](uint32_t length) {
        TByteVec b = good;
        PutU32(b.data(), length);
        return b;
    };
    struct TCase {
        const char* What;
        TByteVec Bytes;
        bool Accepted;
    };
    std::vector<TCase> cases = {
        {"whole record", good, true},
        {"Length of the file exactly", withLength(uint32_t(good.size())), true},
        {"Length one past the file", withLength(uint32_t(good.size() + 1)), false},
        {"Length 8", withLength(8), false},
        {"Length 7", withLength(7), false},
        {"Length 0", withLength(0), false},
        {"three bytes", TByteVec{0x10, 0, 0}, false},
        {"empty file", TByteVec{}, false},
        {"without item 0", Record({{1, TByteVec(40, 0x22)}}), false},
        {"without item 1", Record({{0, TByteVec(22, 0x11)}, {2, TByteVec(4, 0)}}), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The same name is used for every case, so each write replaces the previous file.
        std::string path = Write("ready.arc", c.Bytes);
        EXPECT_EQ(ErrorId([&] { LoadFpgaFile(path, 100); }), c.Accepted ? "none" : "IDS_InvalidPackage");
    }
}

TEST_F(SystemFiles, AnUnreadableFileEndsWithAMessageAndWritesNothing) {
    fs::create_directories(Dir / "folder.rbf");
    EXPECT_EQ(ErrorId([&] { LoadFpgaFile((Dir / "missing.rbf").string(), 100); }), "IDS_FileNotFound");
    EXPECT_EQ(ErrorId([&] { LoadFpgaFile((Dir / "missing.arc").string(), 100); }), "IDS_FileNotFound");
    // A folder with an .rbf name is reported as a missing file, the same as a path that does not
    // exist.
    EXPECT_EQ(ErrorId([&] { LoadFpgaFile((Dir / "folder.rbf").string(), 100); }), "IDS_FileNotFound");
    EXPECT_EQ(ErrorId([&] { ExtractLoader((Dir / "missing.spg").string()); }), "IDS_FileNotFound");
    EXPECT_FALSE(fs::exists(Dir / "missing.arc"));
    EXPECT_FALSE(fs::exists(Dir / "folder.arc"));

    // A record file that cannot be written leaves neither it nor its temporary behind.
    std::string rbf = Write("cyclone.rbf", Bitstream());
    // A folder in place of the temporary .part file stops the save, and the final .arc is never
    // created.
    fs::create_directories(Dir / "cyclone.arc.part");
    EXPECT_EQ(ErrorId([&] { LoadFpgaFile(rbf, 100); }), "IDS_FileWriteFailed");
    EXPECT_FALSE(fs::exists(Dir / "cyclone.arc"));
}

TEST_F(SystemFiles, LoaderComesOutOfTheSystemPackage) {
    EXPECT_EQ(ExtractLoader(KESTA_TEST_DATA "/system.spg"), Read(KESTA_TEST_DATA "/parts/loader.bin"));

    TByteVec loader(500);
    for (size_t i = 0; i < loader.size(); ++i)
        loader[i] = uint8_t(i % 13);
    // Item 1 compressed, and a later record behind R0 whose item 1 must not be taken.
    TByteVec package = Record({{0, TByteVec(34, 0)}, {1, loader}}, true);
    TByteVec later = Record({{0, TByteVec(22, 0)}, {1, TByteVec(8, 0xEE)}});
    package.insert(package.end(), later.begin(), later.end());
    EXPECT_EQ(ExtractLoader(Write("packed.spg", package)), loader);

    EXPECT_TRUE(
        ExtractLoader(Write("noloader.spg", Record({{0, TByteVec(34, 0)}, {2, TByteVec(4, 0)}}))).empty());
}

// A package cut short or damaged is the file's fault: the message names the file, never the
// detector's memory.
TEST_F(SystemFiles, ADamagedPackageIsNamedAsTheFileAtFault) {
    TByteVec whole = Read(KESTA_TEST_DATA "/system.spg");
    // Cut 100 bytes before the end of its first record, the one the loader is taken from.
    TByteVec cut(whole.begin(), whole.begin() + ptrdiff_t(GetU32(whole.data())) - 100);
    // Item 1's Length runs past the record that holds it.
    TByteVec overrun = Record({{0, TByteVec(34, 0)}, {1, TByteVec(100, 0xAB)}});
    // Byte 50 is where item 1 begins, after the record's 8-byte head and item 0's 42 bytes; 0xF0
    // there makes the item claim more than the record holds.
    overrun[8 + 42] = 0xF0;
    const struct {
        const char* Name;
        TByteVec Bytes;
    } cases[] = {{"six bytes", TByteVec{0x40, 0, 0, 0, 0, 0}},
                 {"cut in its first record", cut},
                 {"an item running past its record", overrun}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string path = Write("damaged.spg", c.Bytes);
        try {
            ExtractLoader(path);
            ADD_FAILURE() << "a loader came out of a damaged package";
        } catch (const TKestaError& e) {
            EXPECT_EQ(e.Message.Id, "IDS_InvalidPackageFile");
            // The only argument is the path of the damaged file.
            EXPECT_EQ(e.Message.Args, std::vector<std::string>{path});
        }
    }
}

TEST_F(SystemFiles, LoaderDataAddressFollowsItemOne) {
    // Item 0 of 34 bytes, then item 1: its data begins 8 + 42 + 8 = 58 bytes into the record.
    TByteVec r0 = Record({{0, TByteVec(34, 0)}, {1, TByteVec(100, 0xAB)}});
    // The result moves one for one with the page size (304 at 256, 2096 at 2048), so it is the
    // page size plus a fixed offset within the record.
    EXPECT_EQ(LoaderDataAddress(r0, 256), 304u);
    EXPECT_EQ(LoaderDataAddress(r0, 2048), 2096u);
    TByteVec twoItems = Record({{0, TByteVec(34, 0)}, {2, TByteVec(6, 0)}, {1, TByteVec(10, 0)}});
    // Item 2's 14 bytes (8 + 6) lie before item 1 and push the address back by 14.
    EXPECT_EQ(LoaderDataAddress(twoItems, 256), 256u + 58 + 14 - 10);
    // A record without item 1 has no loader data address and is refused.
    EXPECT_EQ(ErrorId([&] { LoaderDataAddress(Record({{0, TByteVec(34, 0)}}), 256); }), "IDS_InvalidPackage");
}
