// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bank request of the monitor: 'I' (or 'M' on type 2 for one ROM bank),
// a 'p' prompt on type 0, the request byte, '*', then 16,384 bank bytes and
// their 16-bit sum, low byte first.

#include <cstdint>
#include <functional>

class CSerialPort;

constexpr int kBankBytes = 16384;
constexpr int kBankReplyBytes = kBankBytes + 2;

// The request byte: bit 6 fast page on, bit 5 the ROM chip, bits 0-4 the bank.
constexpr uint8_t kFastPageOn = 0x40;
constexpr uint8_t kRomChip = 0x20;
constexpr uint8_t kRamChipFirst = kFastPageOn;              // 0x40..0x5F
constexpr uint8_t kRomChipFirst = kFastPageOn | kRomChip;   // 0x60..0x7F
constexpr uint8_t kChipBankMask = 0x1F;

struct CBankResult {
    enum class Kind {
        Ok,
        NotRecognized,      // '?' to the request, or no 'p' on type 0: never retried
        NoAcknowledge,      // no '*' to the request byte: never retried
        ShortReply,         // not 16,386 bytes back
        ChecksumError,
    };
    Kind kind = Kind::Ok;
    int received = 0;                        // bytes of the reply

    bool ok() const { return kind == Kind::Ok; }
};

// One request on a monitor that is logged in; no retry. `hardwareType` 0
// prompts with 'p' before the request byte. `receiving` is called once the
// board has acknowledged, before its 16,386 bytes are awaited. On success the
// bank is in `out` (16,384 bytes); otherwise `out` is untouched.
CBankResult RequestBank(CSerialPort& port, uint8_t hardwareType, uint8_t letter, uint8_t request,
                        uint8_t* out, const std::function<void()>& receiving);
