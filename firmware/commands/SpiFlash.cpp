// The FPGA's SPI flash through the loader: "Xilinx .bit file SPI Flash
// Program" and "Compare" from flash address 0, and "SPI Flash $F0000 Bootrom
// Programming" into sector 15.

#include "firmware/commands/FirmwareCommands.h"

#include "app/CompanionDlg.h"
#include "app/Files.h"
#include "app/LongCommand.h"
#include "app/TextUtil.h"
#include "firmware/FirmwareState.h"
#include "firmware/exchanges/Loader.h"
#include "firmware/formats/BitFile.h"
#include "snapshot/commands/SnapFileChoice.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kNotBitFile = "Not a valid .bit file.";
constexpr const char* kCommError = "Communication Error.";
constexpr const char* kEraseCommError = "Erase Command Communication Error.";
constexpr const char* kEraseLate = "Erase Command did not complete within 10 seconds";
constexpr const char* kProgramLate = "Program Command did not complete within 10 seconds";
constexpr const char* kOneMinute = "This operation may take about 1 minute\r\nand the system will look hang.";
constexpr uint8_t kErasedByte = 0xFF;
constexpr uint8_t kBootromSector = 0x0F;
constexpr uint16_t kBootromPage = 0x0F00;
// The boot ROM firmware lives from $F0000 on: a bitstream must end before it.
constexpr long kBitstreamRoom = long(kBootromSector) * Loader::kSectorSize;

// For the time-left estimate: what a NOR flash of this size typically needs.
constexpr double kEraseSeconds = 0.7;
constexpr double kProgramSeconds = 0.1;      // 64 pages

CFileQuery BitQuery()
{
    CFileQuery query{"Open Bit File", {{"FPGA Configuration *.bit", "*.bit"}}, "zx-data", "bit"};
    query.mustExist = true;
    return query;
}

void SetFields(CCompanionDlg& dlg, const char* offset, const char* length)
{
    dlg.UpdateData(true);
    if (offset)
        dlg.m_controls.bufferAddress = offset;
    if (length)
        dlg.m_controls.length = length;
    dlg.UpdateData(false);
    dlg.ReadTransferFields();
}

// The chosen .bit file, read whole and checked; nothing when the command ends here.
std::optional<std::vector<uint8_t>> OpenBitFile(CCompanionDlg& dlg, Outcome& ended)
{
    const std::optional<std::string> path = dlg.ChooseOpenFile(BitQuery());
    if (!path) {
        ended = Outcome::Cancelled;
        return std::nullopt;
    }
    std::vector<uint8_t> file;
    std::string why;
    if (!ReadWholeFile(*path, file, why)) {
        dlg.Message(kUnableToOpen);
        ended = Outcome::Failed;
        return std::nullopt;
    }
    SetFields(dlg, "0", nullptr);
    std::copy_n(file.begin(), std::min(file.size(), kBitPreambleLength), dlg.m_transfer.buffer.begin());
    if (!HasBitPreamble(file.data(), file.size())) {
        dlg.Message(kNotBitFile);
        ended = Outcome::Refused;
        return std::nullopt;
    }
    return file;
}

// The header's summary, or "Not a valid .bit file." with the reason in the status text.
std::optional<CBitFile> ShowBitHeader(CCompanionDlg& dlg, const std::vector<uint8_t>& file)
{
    const CBitFile bit = ParseBitFile(file);
    if (!bit.ok()) {
        dlg.ShowStatusText(bit.why);
        dlg.Message(kNotBitFile);
        return std::nullopt;
    }
    dlg.Message(bit.header.Summary(), MsgIcon::Information);
    return bit;
}

const char* WaitProblem(FlashWait wait, const char* late, const char* noHandshake = kCommError)
{
    switch (wait) {
    case FlashWait::Done: return nullptr;
    case FlashWait::NoHandshake: return noHandshake;
    case FlashWait::TimedOut: return late;
    }
    return noHandshake;
}

// Reads `n` bytes from `page` on back and compares them with `expected`. A
// reply shorter than the piece compares its missing bytes as different.
// -1 when all agree, else the first offset that differs; `received` is the count that came.
long ComparePiece(CCompanionDlg& dlg, uint16_t page, const uint8_t* expected, int n, int& received,
                  bool& handshake)
{
    std::vector<uint8_t> back(Loader::kBlockSize);
    const CFlashRead read = ReadPages(dlg, page, back.data());
    handshake = read.handshake;
    received = read.received;
    const int valid = std::min(read.received, Loader::kBlockSize);
    for (int i = 0; i < n; ++i)
        if (i >= valid || back[i] != expected[i])
            return i;
    return -1;
}

// Reads the programmed range back ("--verify"); true when it holds the bytes sent.
bool VerifyRange(CCompanionDlg& dlg, uint16_t firstPage, const std::vector<uint8_t>& bytes,
                 CLongCommand& run)
{
    const int pieces = static_cast<int>((bytes.size() + Loader::kBlockSize - 1) / Loader::kBlockSize);
    for (int k = 0; k < pieces; ++k) {
        run.Part(Format("verifying piece %d of %d", k + 1, pieces));
        const size_t at = size_t(k) * Loader::kBlockSize;
        const int n = static_cast<int>(std::min<size_t>(Loader::kBlockSize, bytes.size() - at));
        int received = 0;
        bool handshake = false;
        const long diff = ComparePiece(dlg, static_cast<uint16_t>(firstPage + k * Loader::kPagesPerBlock),
                                       bytes.data() + at, n, received, handshake);
        run.Advance(Loader::kBlockSize);
        if (!handshake) {
            dlg.Message(kCommError);
            return false;
        }
        if (diff >= 0) {
            dlg.Message(Format("Verify failed: the flash differs at offset %ld%s.", long(at) + diff,
                               received != Loader::kBlockSize
                                   ? Format(" (received %d bytes)", received).c_str()
                                   : ""));
            return false;
        }
    }
    return true;
}

}  // namespace

Outcome ProgramBitFile(CCompanionDlg& dlg)
{
    Outcome ended = Outcome::Failed;
    const std::optional<std::vector<uint8_t>> file = OpenBitFile(dlg, ended);
    if (!file)
        return ended;
    dlg.Message(kOneMinute, MsgIcon::Information);
    SetFields(dlg, nullptr, "16384");
    const std::optional<CBitFile> bit = ShowBitHeader(dlg, *file);
    if (!bit)
        return Outcome::Refused;

    const std::vector<uint8_t> stream(file->begin() + bit->bitstreamOffset, file->end());
    const long size = static_cast<long>(stream.size());
    if (size > kBitstreamRoom) {
        dlg.Message(Format("The bitstream of %ld bytes would reach the boot ROM firmware at $F0000 "
                           "(room for %ld bytes).\r\nNothing was programmed.",
                           size, kBitstreamRoom));
        return Outcome::Refused;
    }
    const int pieces = static_cast<int>((size + Loader::kBlockSize - 1) / Loader::kBlockSize);
    const int sectors = static_cast<int>((size + Loader::kSectorSize - 1) / Loader::kSectorSize);
    const bool verify = dlg.m_firmware->verifyFlash;
    CLongCommand run(dlg, "SPI Flash Program", long(pieces) * (Loader::kBlockSize + 16) * (verify ? 2 : 1),
                     sectors * kEraseSeconds + pieces * kProgramSeconds);

    uint8_t* block = dlg.m_transfer.buffer.data() + dlg.m_transfer.bufferOffset;
    long total = 0;
    uint16_t page = 0;
    for (int k = 0; k < pieces; ++k, page += Loader::kPagesPerBlock) {
        // Between pieces only: a sector erased is programmed before anything else.
        if (run.Cancelled()) {
            dlg.Message(Format("Programming stopped after %ld bytes: the flash holds only part of "
                               "the bitstream.", total));
            return Outcome::Cancelled;
        }
        run.Part(Format("piece %d of %d", k + 1, pieces));
        const int n = static_cast<int>(std::min<long>(Loader::kBlockSize, size - total));
        std::fill_n(block, Loader::kBlockSize, kErasedByte);
        std::copy_n(stream.begin() + total, n, block);
        if (!FpgaSendBlock(dlg)) {
            dlg.Message(kCommError);
            return Outcome::Failed;
        }
        if ((page & 0xFF) == 0) {
            if (const char* problem = WaitProblem(EraseSector(dlg, static_cast<uint8_t>(page >> 8)), kEraseLate)) {
                dlg.Message(problem);
                return Outcome::Failed;
            }
        }
        if (const char* problem = WaitProblem(ProgramPages(dlg, page), kProgramLate)) {
            dlg.Message(problem);
            return Outcome::Failed;
        }
        total += n;
        run.Advance(Loader::kBlockSize + 16);
    }
    if (verify && !VerifyRange(dlg, 0, stream, run))
        return Outcome::Failed;
    dlg.Message(Format("%ld Bytes Programmed.", total), MsgIcon::Information);
    return Outcome::Done;
}

Outcome CompareBitFile(CCompanionDlg& dlg)
{
    Outcome ended = Outcome::Failed;
    const std::optional<std::vector<uint8_t>> file = OpenBitFile(dlg, ended);
    if (!file)
        return ended;
    SetFields(dlg, nullptr, "16384");
    const std::optional<CBitFile> bit = ShowBitHeader(dlg, *file);
    if (!bit)
        return Outcome::Refused;

    const long size = static_cast<long>(file->size() - bit->bitstreamOffset);
    const int pieces = static_cast<int>((size + Loader::kBlockSize - 1) / Loader::kBlockSize);
    CLongCommand run(dlg, "SPI Flash Compare", long(pieces) * Loader::kBlockSize);
    uint8_t* block = dlg.m_transfer.buffer.data() + dlg.m_transfer.bufferOffset;
    long total = 0;
    uint16_t page = 0;
    for (int k = 0; k < pieces; ++k, page += Loader::kPagesPerBlock) {
        if (run.Cancelled()) {
            dlg.Message(Format("Compare stopped after %ld bytes compared alike.", total));
            return Outcome::Cancelled;
        }
        run.Part(Format("piece %d of %d", k + 1, pieces));
        const int n = static_cast<int>(std::min<long>(Loader::kBlockSize, size - total));
        std::copy_n(file->begin() + bit->bitstreamOffset + total, n, block);
        int received = 0;
        bool handshake = false;
        const long diff = ComparePiece(dlg, page, block, n, received, handshake);
        if (!handshake) {
            dlg.Message(kCommError);
            return Outcome::Failed;
        }
        run.Advance(Loader::kBlockSize);
        if (received != Loader::kBlockSize)
            dlg.Message(Format("received %d bytes", received));
        if (diff >= 0) {
            dlg.Message(Format("Comparison failed at offset %ld", total));
            return Outcome::Failed;
        }
        total += n;
    }
    dlg.Message(Format("%ld bytes successfully compared.", total), MsgIcon::Information);
    return Outcome::Done;
}

Outcome ProgramSpiBootrom(CCompanionDlg& dlg)
{
    SetFields(dlg, "0", nullptr);
    uint8_t* block = dlg.m_transfer.buffer.data() + dlg.m_transfer.bufferOffset;
    std::fill_n(block, Loader::kBlockSize, kErasedByte);
    // A cancelled load ends here: sector 15 is never erased for nothing.
    if (const Outcome loaded = LoadForLoader(dlg); loaded != Outcome::Done)
        return loaded;

    const bool verify = dlg.m_firmware->verifyFlash;
    CLongCommand run(dlg, "SPI Flash Bootrom Programming", Loader::kBlockSize * (verify ? 2 : 1),
                     kEraseSeconds + kProgramSeconds);
    run.Part("sector 15");
    if (const char* problem = WaitProblem(EraseSector(dlg, kBootromSector), kEraseLate, kEraseCommError)) {
        dlg.Message(problem);
        return Outcome::Failed;
    }
    if (!FpgaSendBlock(dlg)) {
        dlg.Message(kCommError);
        return Outcome::Failed;
    }
    if (const char* problem = WaitProblem(ProgramPages(dlg, kBootromPage), kProgramLate)) {
        dlg.Message(problem);
        return Outcome::Failed;
    }
    run.Advance(Loader::kBlockSize);
    if (verify && !VerifyRange(dlg, kBootromPage, std::vector<uint8_t>(block, block + Loader::kBlockSize), run))
        return Outcome::Failed;
    dlg.Message(Format("%d Bytes Programmed.", dlg.m_transfer.length), MsgIcon::Information);
    return Outcome::Done;
}
