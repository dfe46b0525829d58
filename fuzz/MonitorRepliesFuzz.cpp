// SPDX-License-Identifier: GPL-3.0-or-later
// The board's answers to every monitor exchange of the program: the fuzz input
// chooses a few commands in a row (and the transfer fields and board type they
// run with) and supplies, burst by burst, what the board answers. The line is
// a socket pair in memory and time-outs pass without real waiting.

#include "support/FuzzSupport.h"

#include "app/CompanionDlg.h"
#include "firmware/commands/FirmwareHandlers.h"
#include "firmware/formats/BitFile.h"
#include "snapshot/formats/SnapFile.h"
#include "snapshot/commands/SnapshotHandlers.h"
#include "link/commands/LinkHandlers.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

constexpr int kCommandsPerRun = 4;
constexpr size_t kLongestReply = 65600 + 8;  // a whole receive buffer and some

// Two uploadable snapshots, made once: 48K (version 18) and 128K (an older
// version); a 16K ROM image; a small .bit file with a 600-byte bitstream.
std::string g_snap48, g_snap128, g_rom, g_bit;

void WriteBitFile()
{
    std::vector<uint8_t> file(kBitPreamble, kBitPreamble + kBitPreambleLength);
    for (const char* field : {"afuzz.ncd", "b3s50an", "c2026/12/15", "d07:45:00"}) {
        const std::string text = std::string(field + 1) + '\0';
        file.push_back(static_cast<uint8_t>(field[0]));
        file.push_back(static_cast<uint8_t>(text.size() >> 8));
        file.push_back(static_cast<uint8_t>(text.size()));
        file.insert(file.end(), text.begin(), text.end());
    }
    constexpr uint32_t kStream = 600;
    file.insert(file.end(), {'e', 0, 0, kStream >> 8, kStream & 0xFF});
    file.resize(file.size() + kStream, 0xFF);
    g_bit = WriteScratchFile("fuzz.bit", file.data(), file.size());
}

void WriteSnapshots()
{
    std::vector<uint8_t> file(1 + 49152 + SnapRegisterBlock::kSize, 0);
    file[0] = kSnapVersion;
    g_snap48 = WriteScratchFile("upload48.snap", file.data(), file.size());
    file.assign(1 + 131072 + SnapRegisterBlock::kSize, 0x5A);
    file[0] = 16;
    g_snap128 = WriteScratchFile("upload128.snap", file.data(), file.size());
    file.assign(16384, 0xC3);
    g_rom = WriteScratchFile("fuzz.rom", file.data(), file.size());
    WriteBitFile();
}

void RunFuzzedCommand(CFuzzSession& fuzz, FuzzedDataProvider& input)
{
    CCompanionDlg& session = *fuzz.dlg;
    // Where the block commands point: any address, a length up to past the
    // largest, an offset up to past the end of the transfer buffer.
    session.Controls().zxAddress = std::to_string(input.ConsumeIntegral<uint16_t>());
    session.Controls().length = std::to_string(input.ConsumeIntegralInRange<int>(0, kMaxBlockLength + 2));
    session.Controls().bufferAddress = std::to_string(input.ConsumeIntegralInRange<int>(0, kTransferBufferSize + 2));
    session.Controls().jumpAddress = std::to_string(input.ConsumeIntegral<uint16_t>());
    if (input.ConsumeBool())
        session.Link().loggedIn = !session.Link().loggedIn;
    fuzz.ui.yes = input.ConsumeBool();
    const std::string saved = ScratchDirectory() + "/saved.bin";

    switch (input.ConsumeIntegralInRange<int>(0, 26)) {
    case 0: LogInOut(session); break;
    case 1: EnsureLoggedIn(session); break;
    case 2: RequestRegisters(session); break;
    case 3: OnUpdate7FFD(session); break;
    case 4: OnUpdate1FFD(session); break;
    case 5: OnUpdate24DF(session); break;
    case 6: OnUpdate34DF(session); break;
    case 7: OnUpdate54DF(session); break;
    case 8: OnTxBlock(session); break;
    case 9: OnRxBlock(session); break;
    case 10: OnJump(session); break;
    case 11:
        fuzz.ui.saveFiles.push_back(ScratchDirectory() + "/capture.snap");
        OnSnapshot16K(session);
        break;
    case 12:
        fuzz.ui.saveFiles.push_back(ScratchDirectory() + "/capture.snap");
        OnSnapshot48K(session);
        break;
    case 13:
        fuzz.ui.saveFiles.push_back(ScratchDirectory() + "/capture.snap");
        OnSnapshot128K(session);
        break;
    case 14:
        fuzz.ui.openFiles.push_back(input.ConsumeBool() ? g_snap48 : g_snap128);
        UploadSnapshot(session);
        break;
    case 15: Resync(session); break;
    case 16: DummyReceive(session); break;
    // The ROM, flash, bank, loader and clock commands.
    case 17: GetRtc(session); break;
    case 18: SetRtc(session); break;
    case 19:
        fuzz.ui.saveFiles.push_back(saved);
        GetRomBank(session);
        break;
    case 20:
        fuzz.ui.saveFiles.push_back(saved);
        DumpFastpage(session, input.ConsumeIntegral<uint8_t>());
        break;
    case 21:
        fuzz.ui.openFiles.push_back(g_rom);
        UploadRom16K(session);
        break;
    case 22:
        fuzz.ui.openFiles.push_back(g_rom);
        FlashRom(session);
        break;
    case 23:
        fuzz.ui.openFiles.push_back(g_bit);
        CompareBitFile(session);
        break;
    case 24:
        fuzz.ui.openFiles.push_back(g_bit);
        ProgramBitFile(session);
        break;
    case 25:
        fuzz.ui.openFiles.push_back(g_rom);
        SerialBootLoad(session);
        break;
    default:
        fuzz.ui.openFiles.push_back(g_rom);
        ProgramSpiBootrom(session);
        break;
    }
    fuzz.ui.openFiles.clear();
    fuzz.ui.saveFiles.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSnapshots();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    CFuzzSession fuzz;
    CCompanionDlg& session = *fuzz.dlg;
    session.Config().hardwareType = input.ConsumeIntegral<uint8_t>();
    // The replies are taken from the front of the input, the choices from its end.
    CMemoryLine line(session.Link().port, [&input](const uint8_t*, uint32_t) {
        // Mostly short answers; 255 asks for a long one, up to a whole block.
        const uint8_t shortLength = input.ConsumeIntegral<uint8_t>();
        const size_t length = shortLength == 0xFF
                                  ? input.ConsumeIntegralInRange<size_t>(0, kLongestReply)
                                  : shortLength;
        return input.ConsumeBytes<uint8_t>(length);
    });
    for (int i = 0; i < kCommandsPerRun && input.remaining_bytes() > 0; ++i)
        RunFuzzedCommand(fuzz, input);
    return 0;
}
