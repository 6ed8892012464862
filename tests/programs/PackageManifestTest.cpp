// Manifests: what pack builds from each committed manifest loads back field for field.
#include "PackageManifest.h"
#include "Cp1251.h"
#include "Items.h"
#include "PackItems.h"
#include "PackageLayout.h"
#include "ScriptedPrompter.h"
#include "StreamFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Folder that holds the committed .manifest files and the part files they name; BuildPackage
// resolves their paths against it as well.
const std::string DataDir = KESTA_TEST_DATA;

// Reads the whole file as raw bytes, so multi-byte text in a manifest reaches ParseManifest
// unchanged.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file AppendFile cannot read is recorded as a test failure naming its path, but the caller
// still gets whatever Bytes holds.
TByteVec ReadBytes(const std::string& path) {
    TArcStream s;
    EXPECT_GE(AppendFile(s, path), 0) << path;
    return s.Bytes;
}

} // namespace

TEST(PackageManifest, CommittedManifestsRoundTrip) {
    int checked = 0;
    // Every file in the folder is visited, and all but .manifest files are skipped, so each
    // manifest added to the data folder is tested without changing this test.
    for (auto& entry : std::filesystem::directory_iterator(DataDir)) {
        if (entry.path().extension() != ".manifest")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        TPackageManifest m;
        std::string error;
        ASSERT_TRUE(ParseManifest(ReadText(entry.path().string()), m, error)) << error;
        TArcStream file;
        ASSERT_TRUE(BuildPackage(m, DataDir, file.Bytes, error)) << error;
        // Counted only once a package is built, so a folder of manifests that fail to build cannot
        // satisfy the closing check.
        ++checked;
        TByteVec body;
        ReadItemBytes(file, 0, ItemBody, body);
        EXPECT_EQ(body, ReadBytes(DataDir + "/" + m.Records[0].Body));

        TPackItems pack;
        TScriptedPrompter prompter;
        // An fpga manifest builds a single image record, not a package: one stream, body
        // compressed, and none of the header, names or archive checks below.
        if (m.Type == "fpga") {
            pack.LoadImageRecord(file.Bytes, 256);
            EXPECT_EQ(pack.Streams.size(), 1u);
            EXPECT_EQ(ItemInfo(file, 0, ItemBody).Header.Flags, FlagsCompressed);
            continue;
        }
        // The third argument is true only for a system manifest.
        ASSERT_TRUE(pack.LoadPackageBytes(file.Bytes, 256, m.Type == "system", prompter));
        EXPECT_EQ(pack.Header.Kind, 3);
        EXPECT_EQ(pack.Streams[0].DeclaredLength() % 256, 0u) << "what follows starts on a page";
        EXPECT_EQ(pack.Header.ProgramId, m.Id());
        EXPECT_EQ(pack.Header.Version, m.Version);
        EXPECT_EQ(pack.Header.CreateTime, m.Created);
        EXPECT_EQ(pack.Header.ArchiveCount, m.Archives.size());

        TByteVec names;
        ReadItemBytes(file, 0, ItemNames, names);
        std::string ru = EncodeCp1251(m.NameRu), en = EncodeCp1251(m.NameEn);
        EXPECT_EQ(std::string(names.begin(), names.end()), ru + '\0' + en + '\0');
        // Each committed manifest needs a Russian name that Windows-1251 encoding changes; a pure
        // ASCII name would fail here.
        EXPECT_NE(ru, m.NameRu) << "Russian names are stored as Windows-1251";

        TByteVec settings;
        ReadItemBytes(file, 0, ItemSettings, settings);
        // A manifest without a settings line must give an empty settings item.
        EXPECT_EQ(settings, m.Settings.empty() ? TByteVec() : ReadBytes(DataDir + "/" + m.Settings));

        TPackageLayout layout;
        ASSERT_TRUE(ReadPackageLayout(file, layout, error)) << error;
        EXPECT_EQ(layout.Records.size(), m.Records.size());
        for (size_t i = 0; i < m.Archives.size(); ++i) {
            EXPECT_EQ(layout.Archives.Sizes[i], m.Archives[i].Size);
            // Archive numbers left out count from 1 by position, so the third archive without a
            // number gets 3; a missing kind reads back as 0.
            EXPECT_EQ(layout.Archives.Numbers[i], m.Archives[i].Number.value_or(int32_t(i + 1)));
            EXPECT_EQ(layout.Archives.Kinds[i], m.Archives[i].Kind.value_or(0));
        }
        // One stream per program record plus one per archive.
        EXPECT_EQ(pack.Streams.size(), m.Records.size() + m.Archives.size());
    }
    // At least five committed manifests must have been built, so an emptied or moved data folder
    // does not pass silently.
    EXPECT_GE(checked, 5);
}

TEST(PackageManifest, MistakesNameTheirLine) {
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"body b\nversion 1.05\n", "line 2: version"},
        {"body b\ncreated 2009-13-01 00:00:00\n", "line 2: created"},
        {"body b\n\n# note\narchive -1\n", "line 4: archive"},
        {"body b\nitem 70000 x\n", "line 2: item"},
        {"body b\ncolour red\n", "line 2: unknown setting 'colour'"},
        {"type program\n", "names no body"},
        {"type fpga\nbody b\nrecord 2\n", "single record"},
    };
    for (auto& c : cases) {
        TPackageManifest m;
        std::string error;
        EXPECT_FALSE(ParseManifest(c.text, m, error)) << c.text;
        // A substring match, so messages may carry more text around the line and key.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(PackageManifest, MissingPartFileIsReported) {
    TPackageManifest m;
    std::string error;
    // Parsing does not open the part files; only the build finds that the body file is missing,
    // and its error names the file.
    ASSERT_TRUE(ParseManifest("body parts/none.bin\n", m, error));
    TByteVec out;
    EXPECT_FALSE(BuildPackage(m, DataDir, out, error));
    EXPECT_NE(error.find("none.bin"), std::string::npos);
}
