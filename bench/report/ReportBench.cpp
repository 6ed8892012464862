// Drawing the C-scan picture of a large map (every cell marked, the most rectangles), and writing
// one protocol as a PDF file.
#include "CscanView.h"
#include "HeapPeak.h"
#include "ProtocolBatch.h"
#include "ProtocolReport.h"
#include "ResultsDatabase.h"
#include "ResultsTable.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <malloc.h>

namespace {

// Every third cell (index 0, 3, 6, …) gets 1 and the rest 2, so no cell is empty; a 2×2 map holds
// bytes 1, 2, 2, 1.
QByteArray FullMap(int width, int height) {
    QByteArray cells(width * height, 0);
    for (int i = 0; i < cells.size(); ++i)
        cells[i] = char(i % 3 == 0 ? 1 : 2);
    return cells;
}

void BM_DrawCscan(benchmark::State& state) {
    // The side of the square map, 20 or 256 cells; Load sits inside the loop, so each iteration
    // times loading as well as drawing.
    const int size = int(state.range(0));
    QByteArray cells = FullMap(size, size);
    TCscanView view;
    QImage image(TCscanView::PictureSize, TCscanView::PictureSize, QImage::Format_RGB32);
    for (auto _ : state) {
        view.Load(size, size, 2, cells);
        view.Draw(image);
        // Keeps the drawn pixels from being treated as unused.
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawCscan)->Arg(20)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_ProtocolPdf(benchmark::State& state) {
    QTemporaryDir dir;
    TResultRow row;
    row.Name = QStringLiteral("Обшивка крыла, панель 3");
    row.DeviceNumber = QStringLiteral("00042");
    row.DateTime = QStringLiteral("15.03.2010 10:20:00");
    row.Width = row.Height = 256;
    row.Step = 1;
    row.Image = FullMap(256, 256);
    row.Conclusion = QStringLiteral("_");
    const QString path = dir.filePath("protocol.pdf");
    for (auto _ : state) {
        // MakeProtocol is timed too and stamps each protocol with the current time; every
        // iteration overwrites the same file.
        TProtocolData data = MakeProtocol(TProtocolProgram::Impedance, row, QDateTime::currentDateTime());
        QString error;
        if (!WriteProtocolPdf(data, path, error))
            state.SkipWithError("the PDF could not be written");
    }
}
BENCHMARK(BM_ProtocolPdf)->Unit(benchmark::kMillisecond);

// Many protocols as one PDF, rows read from an SQLite table one at a time. Reported per protocol:
// the CPU time; and the most memory held while the pages were drawn: the heap through operator
// new (HeapPeak) and everything malloc hands out (Qt's own buffers included), sampled at each page.
// Both must stay flat from 100 to 1,000 protocols.
void BM_ProtocolBatchPdf(benchmark::State& state) {
    const int64_t count = state.range(0);
    QTemporaryDir dir;
    TResultsOptions options;
    options.DatabaseName = dir.filePath("results.db");
    TResultsDatabase db(options);
    if (!db.Open()) {
        state.SkipWithError("the database could not be opened");
        return;
    }
    TResultsTable& table = db.OpenTable("Impedance2");
    std::vector<int64_t> seqs;
    {
        // All count rows are appended under one transaction and committed before the timed loop;
        // row i gets Seq i, key "key" + i and a 64×64 map.
        TResultsTransaction tx(table.Connection());
        for (int64_t seq = 1; seq <= count; ++seq) {
            TResultRow row;
            row.Seq = seq;
            row.RecordKey = QString("key%1").arg(seq);
            row.ID = row.RecordKey;
            row.Number = QString::number(seq);
            row.Name = QStringLiteral("Обшивка крыла, панель %1").arg(seq);
            row.DeviceNumber = QStringLiteral("00042");
            row.DateTime = QStringLiteral("15.03.2010 10:20:00");
            row.ProbeName = QStringLiteral("ИП-12, 01201");
            row.Width = row.Height = 64;
            row.Step = 2;
            row.Image = FullMap(64, 64);
            row.Conclusion = QStringLiteral("Годен");
            table.Append(row);
            seqs.push_back(seq);
        }
        tx.Commit();
    }
    const QString path = dir.filePath("protocols.pdf");
    double cpuPerProtocol = 0, heapPeak = 0, mallocPeak = 0;
    for (auto _ : state) {
        HeapPeak::Reset();
        const size_t heapBase = HeapPeak::Current();
        // uordblks is the bytes malloc has handed out and not freed; the base is subtracted so the
        // peak is only what the batch added.
        const size_t mallocBase = mallinfo2().uordblks;
        size_t mallocMost = mallocBase;
        const std::clock_t started = std::clock();
        TProtocolBatch batch(table, TProtocolProgram::Impedance, seqs);
        // The progress callback samples malloc on each call and returns true; the iteration counts
        // only if WritePdf reports Done.
        if (batch.WritePdf(path, [&](int64_t, int64_t) {
                mallocMost = std::max(mallocMost, size_t(mallinfo2().uordblks));
                return true;
            }) != TBatchEnd::Done)
            state.SkipWithError("the batch did not finish");
        // std::clock gives process CPU time, turned into milliseconds per protocol: 2.5 s for 1000
        // protocols gives 2.5.
        cpuPerProtocol = 1000.0 * double(std::clock() - started) / CLOCKS_PER_SEC / double(count);
        // Dividing by 1 << 20 (1,048,576) converts bytes to MiB.
        heapPeak = double(HeapPeak::Peak() - heapBase) / (1 << 20);
        mallocPeak = double(mallocMost - mallocBase) / (1 << 20);
    }
    state.counters["cpu_ms_per_protocol"] = cpuPerProtocol;
    state.counters["heap_peak_MiB"] = heapPeak;
    state.counters["malloc_peak_MiB"] = mallocPeak;
    state.counters["pdf_MiB"] = double(QFileInfo(path).size()) / (1 << 20);
}
// One iteration each, since one iteration already writes 100 or 1000 protocols.
BENCHMARK(BM_ProtocolBatchPdf)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before QGuiApplication is built, for the same reason as in the window benchmark.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
