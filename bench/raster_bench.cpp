// What a screen update costs the layer: a terminal's worth of rows (25 rows of 100 cells, each
// row erased and then written) recorded and rasterised into a window's pixels, at the device
// pixel ratios a user runs at. Reported: cells per second.
#include "platform/pm/internal/paint/pmdrawlist.h"
#include "platform/pm/internal/paint/pmfont.h"
#include "platform/pm/internal/paint/pmsurface.h"
#include "platform/pm/pmwin.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 100;

void BM_RasteriseRows(benchmark::State& state)
{
    const qreal dpr = qreal(state.range(0)) / 100;
    const auto glyphs = pm::GlyphSet::Get(pm::DefaultTerminalFont(), dpr, qRgb(0, 0, 0));
    const int cw = glyphs->advance('x');
    const int lh = glyphs->cell().lineHeight;
    const QRect window(0, 0, kColumns * cw, kRows * lh);
    pm::Surface surface;
    surface.resize(window.size(), dpr, 0, qRgb(255, 255, 255));
    std::string row;
    for (int i = 0; i < kColumns; ++i)
        row += char('!' + i % 90);
    pm::DrawList list;
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r) {
            list.fill(QRect(0, r * lh, window.width(), lh), nullptr, qRgb(255, 255, 255), window);
            list.text(QPoint(0, r * lh), row, glyphs, nullptr, window);
        }
        list.rasterise(surface);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kColumns);
}

BENCHMARK(BM_RasteriseRows)->ArgName("ratio%")->Arg(100)->Arg(125)->Arg(150)->Arg(200);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const HAB hab = WinInitialize(0);
    if (!hab)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WinTerminate(hab);
    return 0;
}
