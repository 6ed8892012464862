// kestactl map on a simulated detector: the records in chain order with their state, the dead
// bytes and the free tail, checked against the simulator's own walk of the memory it saved; the
// picture's colours at known addresses; a damaged chain shown up to the damage, and a failure.
#include "SimChain.h"
#include "SimStore.h"

#include "RunCommand.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class MapVerb : public ::testing::Test {
protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("kesta-cli-map-" + std::to_string(getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root);
        Sim = (Root / "sim").string();
        std::string error;
        ASSERT_TRUE(InitSimFolder(Sim, "demo", error)) << error;
    }
    void TearDown() override { fs::remove_all(Root); }

    TCommandRun Run(const std::string& args) {
        // The register, backups and operation journal of this test alone: tests run at once.
        return RunCommand(std::string(KESTACTL_PATH) + " --simulator " + Sim + " --bases " +
                          (Root / "bases").string() + " --backup-dir " +
                          (Root / "home" / "backups").string() + " " + args);
    }
    // The JSON line of the output (warnings of the toolkit may come on stderr).
    QJsonObject Json(const TCommandRun& run) {
        std::istringstream in(run.Output);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] == '{')
                return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        ADD_FAILURE() << run.Output;
        return {};
    }
    std::vector<uint8_t> Memory1() {
        std::string error;
        std::unique_ptr<TSimDevice> device = LoadSimDevice(Sim, error);
        EXPECT_TRUE(device) << error;
        return device ? device->Memory[1] : std::vector<uint8_t>();
    }
    // The map lists the chain the simulator walks in the saved memory, with its dead bytes.
    void ExpectSameAsWalk(const QJsonObject& map) {
        std::vector<uint8_t> memory = Memory1();
        TSimChain walk = SimWalkChain(memory, 0, uint32_t(memory.size()));
        QJsonArray records = map["records"].toArray();
        ASSERT_EQ(size_t(records.size()), walk.Records.size());
        int64_t dead = 0;
        for (size_t i = 0; i < walk.Records.size(); ++i) {
            const TSimRecord& w = walk.Records[i];
            QJsonObject r = records[int(i)].toObject();
            SCOPED_TRACE(i);
            EXPECT_EQ(r["address"].toInteger(), w.Address);
            EXPECT_EQ(r["length"].toInteger(), w.Length);
            EXPECT_EQ(r["programId"].toInt(), w.ProgramId);
            EXPECT_EQ(r["version"].toInt(), w.Version);
            EXPECT_EQ(r["state"].toString(), w.Live() ? "live" : "removed");
            if (!w.Live())
                dead += w.Length;
        }
        EXPECT_EQ(map["deadBytes"].toInteger(), dead);
        EXPECT_EQ(map["tailFree"].toInteger(), int64_t(memory.size()) - 4 - walk.EndAddress);
    }

    fs::path Root;
    std::string Sim;
};

TEST_F(MapVerb, DemoAndAfterARemovalListEveryRecordWithItsState) {
    TCommandRun before = Run("--json map");
    ASSERT_EQ(before.Exit, 0) << before.Output;
    QJsonObject map = Json(before);
    ExpectSameAsWalk(map);
    const char* kinds[] = {"fpga",    "program", "archive",  "program", "archive",
                           "program", "archive", "settings", "program"};
    QJsonArray records = map["records"].toArray();
    ASSERT_EQ(records.size(), int(std::size(kinds)));
    for (int i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].toObject()["kind"].toString(), kinds[i]) << i;

    // The eddy-current program goes with its two archives: three more removed records.
    TCommandRun removed = Run("remove --index 1 --yes");
    ASSERT_EQ(removed.Exit, 0) << removed.Output;
    QJsonObject after = Json(Run("--json map"));
    ExpectSameAsWalk(after);
    QJsonArray now = after["records"].toArray();
    for (int i : {5, 6, 7})
        EXPECT_EQ(now[i].toObject()["state"].toString(), "removed") << i;
    EXPECT_GT(after["deadBytes"].toInteger(), map["deadBytes"].toInteger());

    // The table names every record too.
    TCommandRun table = Run("map");
    ASSERT_EQ(table.Exit, 0) << table.Output;
    EXPECT_NE(table.Output.find("removed"), std::string::npos);
    EXPECT_NE(table.Output.find(std::to_string(after["deadBytes"].toInteger())), std::string::npos);
}

TEST_F(MapVerb, PictureShowsEachRecordInTheColourOfItsKind) {
    fs::path png = Root / "map.png";
    TCommandRun run = Run("--json map -o " + png.string());
    ASSERT_EQ(run.Exit, 0) << run.Output;
    QJsonObject map = Json(run);
    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), 1024);
    // 32 rows of 16 pixels with 2 between; every row the same share of the memory.
    uint32_t size = uint32_t(Memory1().size());
    uint32_t rowBytes = (size + 31) / 32;
    auto colourAt = [&](uint32_t address) {
        uint32_t row = address / rowBytes;
        int x = int((double(address - row * rowBytes) + 0.5) * 1024 / rowBytes);
        return image.pixelColor(x, int(row) * 18 + 8).rgb() & 0xFFFFFF;
    };
    const std::map<QString, QRgb> colours = {{"program", 0x3465A4}, {"settings", 0xF57900},
                                             {"archive", 0x4E9A06}, {"fpga", 0x75507B},
                                             {"system", 0xC4A000},  {"removed", 0x2E3436}};
    for (const QJsonValue& v : map["records"].toArray()) {
        QJsonObject r = v.toObject();
        uint32_t address = uint32_t(r["address"].toInteger());
        uint32_t middle = address + uint32_t(r["length"].toInteger()) / 2;
        QString kind = r["state"].toString() == "removed" ? "removed" : r["kind"].toString();
        // A program record's middle is its body; its settings item lies at its end.
        EXPECT_EQ(colourAt(middle), colours.at(kind)) << kind.toStdString() << " @" << address;
    }
    EXPECT_EQ(colourAt(size - 1), 0xE8E8E4u); // the free tail
}

TEST_F(MapVerb, DamagedChainIsShownUpToTheDamageAndFails) {
    ASSERT_EQ(Run("sim corrupt-chain " + Sim).Exit, 0);
    TCommandRun run = Run("map");
    EXPECT_EQ(run.Exit, 1) << run.Output;
    EXPECT_NE(run.Output.find("address"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("the record chain is broken"), std::string::npos) << run.Output;
    // Every record before the damage is listed.
    EXPECT_NE(run.Output.find("0x0004CD00"), std::string::npos) << run.Output;
}

} // namespace
