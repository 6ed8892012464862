// Drawing the C-scan picture of a large map (every cell marked, the most rectangles), and writing
// one protocol as a PDF file.
#include "CscanView.h"
#include "ProtocolReport.h"
#include "ResultsTable.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QByteArray FullMap(int width, int height) {
    QByteArray cells(width * height, 0);
    for (int i = 0; i < cells.size(); ++i)
        cells[i] = char(i % 3 == 0 ? 1 : 2);
    return cells;
}

void BM_DrawCscan(benchmark::State& state) {
    const int size = int(state.range(0));
    QByteArray cells = FullMap(size, size);
    TCscanView view;
    QImage image(TCscanView::PictureSize, TCscanView::PictureSize, QImage::Format_RGB32);
    for (auto _ : state) {
        view.Load(size, size, 2, cells);
        view.Draw(image);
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
        TProtocolData data = MakeProtocol(TProtocolProgram::Impedance, row, QDateTime::currentDateTime());
        QString error;
        if (!WriteProtocolPdf(data, path, error))
            state.SkipWithError("the PDF could not be written");
    }
}
BENCHMARK(BM_ProtocolPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
