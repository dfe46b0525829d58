// SPDX-License-Identifier: GPL-3.0-or-later
// The view is redrawn after every received screen and on every track-bar
// notification while the user drags: both must stay far below a frame's time.

#include "app/AnsweringFrontEnd.h"
#include "app/CompanionDlg.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"

#include <benchmark/benchmark.h>

namespace {

// Answers nothing and shows nothing: only the drawing is measured.
class CSilentFrontEnd : public CAnsweringFrontEnd {
public:
    void ShowMessage(const std::string&, const std::string&, MsgIcon) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> AskOpenFile(const CFileQuery&) override { return std::nullopt; }
    std::optional<std::string> AskSaveFile(const CFileQuery&) override { return std::nullopt; }
    bool Answer(CModalDlg&) override { return false; }
    void ShowStatus(const std::string&) override {}
};

// A window with its buffers as start-up leaves them, holding busy content:
// every byte differs from its neighbours, so no branch is always taken.
struct CViewBench {
    CSilentFrontEnd ui;
    CCompanionDlg session{ui};

    CViewBench()
    {
        session.Transfer().buffer.resize(kTransferBufferSize);
        ViewState(session).displayPixels.resize(kPixelBufferSize);
        ViewState(session).sourcePixels.resize(kPixelBufferSize);
        uint32_t x = 12345;
        auto next = [&x] { return uint8_t((x = x * 1103515245u + 12345u) >> 16); };
        for (uint8_t& b : session.Transfer().buffer)
            b = next();
        for (uint8_t& b : ViewState(session).sourcePixels)
            b = next();
    }
};

void BM_RenderScreen(benchmark::State& state)
{
    CViewBench bench;
    for (auto _ : state) {
        RenderScreen(bench.session);
        benchmark::DoNotOptimize(ViewState(bench.session).displayPixels.data());
    }
}
BENCHMARK(BM_RenderScreen)->Unit(benchmark::kMicrosecond);

void BM_ApplyThresholds(benchmark::State& state)
{
    CViewBench bench;
    for (auto _ : state) {
        ApplyThresholds(bench.session);
        benchmark::DoNotOptimize(ViewState(bench.session).displayPixels.data());
    }
}
BENCHMARK(BM_ApplyThresholds)->Unit(benchmark::kMicrosecond);

}  // namespace
