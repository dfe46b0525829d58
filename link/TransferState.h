// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transfer buffer and the fields of the block commands: the last block
// moved, where the next one goes, and the address "Reload" returns to.

#include <cstdint>
#include <string>
#include <vector>

constexpr int kTransferBufferSize = 524306;  // 32 banks of 16,384 and one 18-byte register block
constexpr int kMaxBlockLength = 65580;

struct CTransferState {
    std::vector<uint8_t> buffer;             // kTransferBufferSize bytes once started
    uint8_t bank = 0;
    uint16_t address = 0;
    int32_t length = 0;
    int32_t bufferOffset = 0;
    uint16_t jumpAddress = 0;
    uint16_t reloadAddress = 0;
    int32_t reloadOffset = 0;
    // The file "Load Memory Block" read into the buffer last: what "Reload and
    // Jump" and "Reload and Boot Same file" read again.
    std::string lastLoadedFile;
};
