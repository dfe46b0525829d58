// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the card commands reach the card's 512-byte sectors: through the board
// over the line (the monitor's 'Z' and 'X', with their retries and resyncs),
// or straight from an image file or a card reader's block device. Everything
// above the sectors (the store, the FAT, the slots, the logs) is the same for
// both.

#include "card/exchanges/CardSector.h"

#include <cstdint>
#include <string>

class CSession;

class CCardAccess {
public:
    virtual ~CCardAccess() = default;
    // One sector, silently: the caller says what failed. `data` is written
    // only on success.
    virtual CSectorResult Read(CSession& dlg, int64_t sector, uint8_t* data) = 0;
    virtual CSectorResult Write(CSession& dlg, int64_t sector, const uint8_t* data) = 0;
    // True for the board: the commands log in first, repeat failed sectors,
    // pause between items and count the line's time. The others need none of it.
    virtual bool ThroughBoard() const = 0;
    // Which card the commands act on, for the status bar: "the board's card",
    // "image card.img", "card reader /dev/sdb (...)".
    virtual std::string Name() const = 0;
};

// The card in the board, over the line.
class CBoardCardAccess : public CCardAccess {
public:
    CSectorResult Read(CSession& dlg, int64_t sector, uint8_t* data) override;
    CSectorResult Write(CSession& dlg, int64_t sector, const uint8_t* data) override;
    bool ThroughBoard() const override { return true; }
    std::string Name() const override { return "the board's card"; }
};
