// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/formats/RomImages.h"

#include <algorithm>

namespace {

// Keeps the rules that differ by hardware type when ROM images are flashed: bank choice, boot ROM
// recognition and the cutting into transfers. The functions share only the constants here and hold
// no state.
enum : uint8_t { kPlexo = 0, kQuendor = 1 };
constexpr int kPlexoBootromBank = 0;
constexpr int kQuendorBootromBank = 3;

struct CSignatureByte {
    int at;
    uint8_t value;
};

// Type 0's firmware shows ED 4D at 524; the others RET, RETN at 20 and a 2 at 256.
constexpr CSignatureByte kPlexoSignature[] = {{524, 0xED}, {525, 0x4D}};
constexpr CSignatureByte kQuendorSignature[] = {{20, 0xC9}, {21, 0xED}, {22, 0x45}, {256, 0x02}};

template <size_t N>
bool Shows(const uint8_t* buffer, const CSignatureByte (&signature)[N])
{
    // Every listed position must match; one differing byte makes it false.
    return std::all_of(std::begin(signature), std::end(signature),
                       [buffer](const CSignatureByte& s) { return buffer[s.at] == s.value; });
}

}  // namespace

int RomBankStep(long n)
{
    // Limits are inclusive: 16384 gives 1, 16385 and 32768 give 2, 32769 gives 4.
    if (n <= kRomBankSize)
        return 1;
    return n <= kRom32KSize ? 2 : 4;
}

int BootromBank(uint8_t hardwareType, int reservedBank)
{
    switch (hardwareType) {
    case kPlexo: return kPlexoBootromBank;
    case kQuendor: return kQuendorBootromBank;
    default: return reservedBank;
    }
}

bool LooksLikeBootrom(uint8_t hardwareType, const uint8_t* buffer)
{
    return hardwareType == kPlexo ? Shows(buffer, kPlexoSignature) : Shows(buffer, kQuendorSignature);
}

bool BankHoldsBootrom(uint8_t hardwareType, int bank)
{
    // False for any bank on the other types, even the reserved one BootromBank returns for them.
    return (hardwareType == kPlexo && bank == kPlexoBootromBank) ||
           (hardwareType == kQuendor && bank == kQuendorBootromBank);
}

std::vector<CFlashPiece> FlashPieces(uint8_t hardwareType, int firstBank, int n)
{
    std::vector<CFlashPiece> pieces;
    if (hardwareType != kPlexo) {
        // One piece even when `n` is 0, where type 0 gets an empty list.
        pieces.push_back({static_cast<uint8_t>(firstBank), 0, 0, n});
        return pieces;
    }
    int bank = firstBank;
    for (int offset = 0; offset < n; offset += kRomBankSize, ++bank) {
        // Strictly greater, so a full last piece still gets address 0: 40000 bytes become 16384,
        // 16384 and 7232 with addresses 1, 1, 0.
        const bool more = n - offset > kRomBankSize;
        pieces.push_back({static_cast<uint8_t>(bank), static_cast<uint16_t>(more ? 1 : 0), offset,
                          more ? kRomBankSize : n - offset});
    }
    return pieces;
}
