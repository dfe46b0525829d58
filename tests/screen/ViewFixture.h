// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window with its buffers as start-up leaves them, without a port or a
// start directory, and helpers to read the view's pixels by picture position.

#include "app/CompanionDlg.h"
#include "support/Bench.h"
#include "support/Bytes.h"
#include "support/ScriptedFrontEnd.h"
#include "screen/ViewState.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

struct Bgr {
    uint8_t blue, green, red;
    bool operator==(const Bgr& o) const { return blue == o.blue && green == o.green && red == o.red; }
};

inline std::ostream& operator<<(std::ostream& os, const Bgr& c)
{
    return os << "(b " << int(c.blue) << ", g " << int(c.green) << ", r " << int(c.red) << ")";
}

// x from the left, y from the top of the 320 x 256 picture; rows are stored bottom-up.
inline size_t PixelAt(int x, int y)
{
    return size_t(kViewHeight - 1 - y) * kViewRowBytes + 3 * x;
}

inline Bgr PixelOf(const Bytes& pixels, int x, int y)
{
    const uint8_t* p = pixels.data() + PixelAt(x, y);
    return {p[0], p[1], p[2]};
}

inline void SetPixel(Bytes& pixels, int x, int y, Bgr c)
{
    uint8_t* p = pixels.data() + PixelAt(x, y);
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
}

class CViewFixture {
public:
    static constexpr uint8_t kFill = 0x5A;   // what the view held before: a frame never drawn shows it

    CScriptedFrontEnd ui;
    CCompanionDlg session{ui};

    CViewFixture()
    {
        session.Transfer().buffer.assign(kTransferBufferSize, 0);
        ViewState(session).displayPixels.assign(kPixelBufferSize, kFill);
        ViewState(session).sourcePixels.assign(kPixelBufferSize, 0);
    }

    // A display file at `offset` of the transfer buffer, named by the "Buffer Address" field.
    void PutScreen(const Bytes& screen, long offset)
    {
        std::copy(screen.begin(), screen.end(), session.Transfer().buffer.begin() + offset);
        PointAt(offset);
    }
    void PointAt(long offset)
    {
        session.Controls().bufferAddress = std::to_string(offset);
        session.Transfer().bufferOffset = int32_t(offset);
    }

    Bgr Shown(int x, int y) { return PixelOf(ViewState(session).displayPixels, x, y); }
    Bgr Source(int x, int y) { return PixelOf(ViewState(session).sourcePixels, x, y); }
};
