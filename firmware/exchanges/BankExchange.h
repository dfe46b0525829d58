// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bank request of the monitor: 'I' (or 'M' on type 2 for one ROM bank),
// a 'p' prompt on type 0, the request byte, '*', then 16,384 bank bytes and
// their 16-bit sum, low byte first.

#include <cstdint>
#include <functional>
#include <string>

class CSession;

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
    // A short reply or a bad sum is worth another attempt.
    bool retriable() const { return kind == Kind::ShortReply || kind == Kind::ChecksumError; }
    // The line the user is shown.
    const char* message() const;
};

// Where an exchange writes its status line ("Receiving Bank 5... --> OK").
using StatusSink = std::function<void(const std::string&)>;

// One attempt. `shownBank` is the number the status line names (hexadecimal).
// On success the bank is in `out` (16,384 bytes); otherwise `out` is untouched.
CBankResult BankAttempt(CSession& dlg, uint8_t letter, uint8_t request, int shownBank,
                        uint8_t* out, const StatusSink& status);

// Up to three attempts; after each failed one that may be retried (the third
// included) a 500 ms pause and a resynchronisation of the monitor.
CBankResult FetchBank(CSession& dlg, uint8_t letter, uint8_t request, int shownBank,
                      uint8_t* out, const StatusSink& status);
