// SPDX-License-Identifier: GPL-3.0-or-later
// The reduction of a loaded picture to the levels 0, 180 and 255 by the two
// track bars.

#include "ViewFixture.h"
#include "screen/ViewState.h"
#include "screen/commands/ScreenHandlers.h"

#include <gtest/gtest.h>

namespace {

struct ThresholdCase {
    const char* name;
    int low, high;
    Bgr source;
    Bgr shown;
};

const ThresholdCase kThresholdCases[] = {
    {"one channel bright lifts the normal one", 130, 180, {100, 150, 200}, {0, 255, 255}},
    {"just below, at and just under the thresholds", 130, 180, {129, 130, 179}, {0, 180, 180}},
    {"white stays bright white", 130, 180, {255, 255, 255}, {255, 255, 255}},
    {"grey 150 is normal grey", 130, 180, {150, 150, 150}, {180, 180, 180}},
    {"a channel at the upper threshold is bright", 130, 180, {180, 0, 0}, {255, 0, 0}},
    {"bright does not light a dark channel", 130, 180, {0, 200, 129}, {0, 255, 0}},
    {"crossed: below the lower one is off", 200, 100, {199, 150, 100}, {0, 0, 0}},
    {"crossed: at the lower one is bright", 200, 100, {200, 255, 0}, {255, 255, 0}},
    {"both at 0: everything bright", 0, 0, {0, 1, 254}, {255, 255, 255}},
    {"both at 255: only 255 stays lit", 255, 255, {254, 255, 0}, {0, 255, 0}},
};

// The whole picture is rewritten: every pixel, including the frame, takes the
// reduced colour of the uniform source.
TEST(ApplyThresholds, LevelsOfAUniformPicture)
{
    for (const ThresholdCase& c : kThresholdCases) {
        SCOPED_TRACE(c.name);
        CViewFixture view;
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x)
                SetPixel(ViewState(view.session).sourcePixels, x, y, c.source);
        ViewState(view.session).lowThreshold = c.low;
        ViewState(view.session).highThreshold = c.high;
        ApplyThresholds(view.session);
        EXPECT_EQ(view.ui.viewsShown, 1);
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x)
                ASSERT_EQ(view.Shown(x, y), c.shown) << "x " << x << ", y " << y;
        for (size_t i = kViewImageSize; i < kPixelBufferSize; ++i)   // the spare row is not written
            ASSERT_EQ(ViewState(view.session).displayPixels[i], CViewFixture::kFill);
    }
}

// Each pixel is reduced on its own: a bright neighbour lifts nothing.
TEST(ApplyThresholds, PixelsAreIndependent)
{
    CViewFixture view;
    SetPixel(ViewState(view.session).sourcePixels, 0, 0, {150, 150, 150});
    SetPixel(ViewState(view.session).sourcePixels, 1, 0, {200, 0, 0});
    SetPixel(ViewState(view.session).sourcePixels, 0, 1, {150, 150, 150});
    SetPixel(ViewState(view.session).sourcePixels, 319, 255, {150, 0, 255});
    ApplyThresholds(view.session);
    EXPECT_EQ(view.Shown(0, 0), Bgr({180, 180, 180}));
    EXPECT_EQ(view.Shown(1, 0), Bgr({255, 0, 0}));
    EXPECT_EQ(view.Shown(0, 1), Bgr({180, 180, 180}));
    EXPECT_EQ(view.Shown(319, 255), Bgr({255, 0, 255}));
    EXPECT_EQ(view.Shown(2, 0), Bgr({0, 0, 0}));
}

// Moving a track bar reads both bars, whichever moved, and redoes the reduction
// from the loaded picture, even over a Spectrum screen drawn since.
TEST(ApplyThresholds, TrackBarsRedoTheReduction)
{
    CViewFixture view;
    std::fill(ViewState(view.session).sourcePixels.begin(), ViewState(view.session).sourcePixels.end(), 150);
    ViewState(view.session).pictureLoaded = true;         // as after "Load Image"
    ApplyThresholds(view.session);
    EXPECT_EQ(view.Shown(0, 0), Bgr({180, 180, 180}));
    RenderScreen(view.session);
    EXPECT_EQ(view.Shown(100, 100), Bgr({0, 0, 0}));

    view.session.Controls().lowThreshold = 100;
    view.session.Controls().highThreshold = 150;
    OnThresholdScroll(view.session);
    EXPECT_EQ(ViewState(view.session).lowThreshold, 100);
    EXPECT_EQ(ViewState(view.session).highThreshold, 150);
    EXPECT_EQ(view.Shown(0, 0), Bgr({255, 255, 255}));
    EXPECT_EQ(view.Shown(100, 100), Bgr({255, 255, 255}));

    view.session.Controls().lowThreshold = 151;
    OnThresholdScroll(view.session);
    EXPECT_EQ(view.Shown(100, 100), Bgr({0, 0, 0}));
    EXPECT_EQ(ViewState(view.session).sourcePixels[0], 150);   // the loaded picture itself is kept
    EXPECT_TRUE(view.ui.shown.empty());
}

// Before any picture was loaded the bars only set the two values: a screen
// just received is not blacked out by the empty picture buffer.
TEST(ApplyThresholds, WithoutAPictureTheBarsChangeNoPixel)
{
    CViewFixture view;
    view.session.Transfer().buffer[0] = 0xFF;     // a received screen with a lit byte
    RenderScreen(view.session);
    const Bytes shownBefore = ViewState(view.session).displayPixels;
    const int viewsBefore = view.ui.viewsShown;

    view.session.Controls().lowThreshold = 10;
    view.session.Controls().highThreshold = 20;
    OnThresholdScroll(view.session);
    EXPECT_EQ(ViewState(view.session).lowThreshold, 10);
    EXPECT_EQ(ViewState(view.session).highThreshold, 20);
    EXPECT_EQ(ViewState(view.session).displayPixels, shownBefore);
    EXPECT_EQ(view.ui.viewsShown, viewsBefore);
}

}  // namespace
