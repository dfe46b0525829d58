// SPDX-License-Identifier: GPL-3.0-or-later
// The FPGA's SPI flash through the loader: "Xilinx .bit file SPI Flash
// Program" and "Compare" from flash address 0, and "SPI Flash $F0000 Bootrom
// Programming" into sector 15.

#include "firmware/commands/FirmwareHandlers.h"

#include "base/CommonTexts.h"
#include "base/Files.h"
#include "base/TextUtil.h"
#include "firmware/FirmwareState.h"
#include "firmware/commands/FirmwareSteps.h"
#include "firmware/formats/BitFile.h"
#include "link/LongCommand.h"
#include "link/Session.h"
#include "link/commands/LinkHandlers.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kNotBitFile = "Not a valid .bit file.";
constexpr const char* kCommError = "Communication Error.";
constexpr const char* kEraseCommError = "Erase Command Communication Error.";
constexpr const char* kEraseLate = "Erase Command did not complete within 10 seconds";
constexpr const char* kProgramLate = "Program Command did not complete within 10 seconds";
constexpr const char* kOneMinute = "This operation may take about 1 minute\r\nand the system will look hang.";
constexpr const char* kProgramCaption = "SPI Flash Program";
constexpr const char* kBootromCaption = "SPI Flash Bootrom Programming";
constexpr const char* kBootromBlank =
    "The boot ROM sector of the SPI flash ($F0000) was erased and is now blank: program it again "
    "(\"SPI Flash $F0000 Bootrom Programming\") before the board is switched off.";
// Tries of the boot ROM block after its sector was erased.
constexpr int kBootromSendTries = 3;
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

void SetFields(CSession& session, const char* offset, const char* length)
{
    session.UpdateData(true);
    if (offset)
        session.Controls().bufferAddress = offset;
    if (length)
        session.Controls().length = length;
    session.UpdateData(false);
    ReadTransferFields(session);
}

// A .bit file as far as a command uses it: the header, then at most one byte
// more of the bitstream than the command could use, so that a file far too
// large is refused without being read.
struct CBitInput {
    std::vector<uint8_t> bytes;
    CBitFile bit;
    long streamSize = 0;                     // the whole bitstream's, from the file's size

    const uint8_t* Stream() const { return bytes.data() + bit.bitstreamOffset; }
};

// The header is looked for in growing pieces of the file, up to the size of
// the flash: a header that long is no header.
constexpr size_t kHeaderFirstRead = 65536;
constexpr size_t kHeaderLimit = Loader::kFlashSize;

// Reads the header of `path` and then up to `largestStream` + 1 bytes of its
// bitstream. False when the file could not be read.
bool ReadBitInput(const std::string& path, long largestStream, CBitInput& in)
{
    std::string why;
    size_t want = kHeaderFirstRead;
    for (;;) {
        if (!ReadFileStart(path, want, in.bytes, why))
            return false;
        in.bit = ParseBitFile(in.bytes);
        const bool wholeFile = in.bytes.size() < want;
        if (in.bit.kind != CBitFile::Kind::NoBitstream || wholeFile)
            break;
        if (want >= kHeaderLimit) {
            in.bit.why = Format("no bitstream key 'e' within the first %zu bytes of the file", want);
            break;
        }
        want = std::min(want * 4, kHeaderLimit);
    }
    if (!in.bit.ok())
        return true;
    const size_t need = in.bit.bitstreamOffset + static_cast<size_t>(largestStream) + 1;
    if (in.bytes.size() == want && want < need && !ReadFileStart(path, need, in.bytes, why))
        return false;
    in.streamSize = static_cast<long>(in.bytes.size() - in.bit.bitstreamOffset);
    if (in.streamSize > largestStream) {
        // Longer than any use: its size from the file system, the rest unread.
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && size > in.bit.bitstreamOffset)
            in.streamSize = static_cast<long>(size - in.bit.bitstreamOffset);
        in.bytes.resize(need);
    }
    return true;
}

// The chosen .bit file, read as far as used and checked; nothing when the
// command ends here.
std::optional<CBitInput> OpenBitFile(CSession& session, long largestStream, Outcome& ended)
{
    const std::optional<std::string> path = session.ChooseOpenFile(BitQuery());
    if (!path) {
        ended = Outcome::Cancelled;
        return std::nullopt;
    }
    CBitInput in;
    if (!ReadBitInput(*path, largestStream, in)) {
        session.Message(kUnableToOpen);
        ended = Outcome::Failed;
        return std::nullopt;
    }
    SetFields(session, "0", nullptr);
    std::copy_n(in.bytes.begin(), std::min(in.bytes.size(), kBitPreambleLength), session.Transfer().buffer.begin());
    if (!HasBitPreamble(in.bytes.data(), in.bytes.size())) {
        session.Message(kNotBitFile);
        ended = Outcome::Refused;
        return std::nullopt;
    }
    return in;
}

// False, with "Not a valid .bit file." and the reason in the status text,
// when the header is no good.
bool CheckBitHeader(CSession& session, const CBitInput& in)
{
    if (in.bit.ok())
        return true;
    session.ShowStatusText(in.bit.why);
    session.Message(kNotBitFile);
    return false;
}

const char* WaitProblem(const CFlashWaitResult& wait, const char* late, const char* noHandshake = kCommError)
{
    using Kind = CFlashWaitResult::Kind;
    switch (wait.kind) {
    case Kind::Ok: return nullptr;
    case Kind::NoHandshake: return noHandshake;
    case Kind::TimedOut: return late;
    }
    return noHandshake;
}

// A piece of the flash read back and compared with what it should hold.
struct CPieceCompare {
    bool handshake = false;                  // the loader took the 'r'
    int received = 0;                        // bytes that came, 16,384 when all did
    long differsAt = -1;                     // the first offset that differs; -1 when all agree

    // The line carried the whole exchange (a hung-up line spoils what came).
    bool Heard(const CSession& session) const { return handshake && !session.Link().port.LineLost(); }
};

// Reads `n` bytes from `page` on back and compares them with `expected`. A
// reply shorter than the piece compares its missing bytes as different.
CPieceCompare ComparePiece(CSession& session, uint16_t page, const uint8_t* expected, int n)
{
    std::vector<uint8_t> back(Loader::kBlockSize);
    const CFlashReadResult read = ReadPages(LoaderOf(session), page, back.data());
    CPieceCompare piece{read.kind != CFlashReadResult::Kind::NoHandshake, read.received, -1};
    const int valid = std::min(read.received, Loader::kBlockSize);
    for (int i = 0; i < n && piece.differsAt < 0; ++i)
        if (i >= valid || back[i] != expected[i])
            piece.differsAt = i;
    return piece;
}

// Reads the programmed range back ("--verify"): Done when it holds the bytes
// sent, else Failed with the message that says where it does not.
Outcome VerifyRange(CSession& session, uint16_t firstPage, const uint8_t* bytes, long size, CLongCommand& run)
{
    const int pieces = static_cast<int>((size + Loader::kBlockSize - 1) / Loader::kBlockSize);
    for (int k = 0; k < pieces; ++k) {
        run.Part(Format("verifying piece %d of %d", k + 1, pieces));
        const long at = long(k) * Loader::kBlockSize;
        const int n = static_cast<int>(std::min<long>(Loader::kBlockSize, size - at));
        const CPieceCompare piece =
            ComparePiece(session, static_cast<uint16_t>(firstPage + k * Loader::kPagesPerBlock), bytes + at, n);
        run.Advance(Loader::kBlockSize);
        if (!piece.Heard(session)) {
            session.Message(LoaderProblem(session, kCommError));
            return Outcome::Failed;
        }
        if (piece.differsAt >= 0) {
            session.Message(Format("Verify failed: the flash differs at offset %ld%s.", at + piece.differsAt,
                               piece.received != Loader::kBlockSize
                                   ? Format(" (received %d bytes)", piece.received).c_str()
                                   : ""));
            return Outcome::Failed;
        }
    }
    return Outcome::Done;
}

// Done when the flash step finished; else Failed, with the wait's problem in
// words, or the hung-up line's when that is why.
Outcome FlashStep(CSession& session, const CFlashWaitResult& wait, const char* late,
                  const char* noHandshake = kCommError)
{
    const char* problem = WaitProblem(wait, late, noHandshake);
    if (!problem)
        return Outcome::Done;
    session.Message(LoaderProblem(session, problem));
    return Outcome::Failed;
}

// The piece of the flash from `page` on, its block already in the transfer
// buffer: sent with 'g', its sector erased first when the piece opens one,
// then programmed.
Outcome ProgramPiece(CSession& session, uint16_t page)
{
    if (FpgaSendBlock(session) != Outcome::Done) {
        if (!session.Link().port.LineLost())     // the hung-up line has been told already
            session.Message(kCommError);
        return Outcome::Failed;
    }
    if ((page & 0xFF) == 0) {
        const CFlashWaitResult erased = EraseSector(LoaderOf(session), session.Clock(), session.Config().hardwareType,
                                                    static_cast<uint8_t>(page >> 8));
        if (FlashStep(session, erased, kEraseLate) != Outcome::Done)
            return Outcome::Failed;
    }
    return FlashStep(session, ProgramPages(LoaderOf(session), page), kProgramLate);
}

// The bitstream into the flash from address 0, piece by piece through the
// block at Transfer().bufferOffset.
Outcome ProgramStream(CSession& session, const uint8_t* stream, long size, CLongCommand& run)
{
    const int pieces = static_cast<int>((size + Loader::kBlockSize - 1) / Loader::kBlockSize);
    uint8_t* block = session.Transfer().buffer.data() + session.Transfer().bufferOffset;
    long total = 0;
    uint16_t page = 0;
    for (int k = 0; k < pieces; ++k, page += Loader::kPagesPerBlock) {
        // Between pieces only: a sector erased is programmed before anything else.
        if (run.Cancelled()) {
            session.Message(Format("Programming stopped after %ld bytes: the flash holds only part of "
                               "the bitstream.", total));
            return Outcome::Cancelled;
        }
        run.Part(Format("piece %d of %d", k + 1, pieces));
        const int n = static_cast<int>(std::min<long>(Loader::kBlockSize, size - total));
        std::fill_n(block, Loader::kBlockSize, kErasedByte);
        std::copy_n(stream + total, n, block);
        if (const Outcome programmed = ProgramPiece(session, page); programmed != Outcome::Done)
            return programmed;
        total += n;
        run.Advance(Loader::kBlockSize + 16);
    }
    return Outcome::Done;
}

}  // namespace

Outcome ProgramBitFile(CSession& session)
{
    Outcome ended = Outcome::Failed;
    const std::optional<CBitInput> in = OpenBitFile(session, kBitstreamRoom, ended);
    if (!in)
        return ended;
    session.Message(kOneMinute, MsgIcon::Information);
    SetFields(session, nullptr, "16384");
    if (!CheckBitHeader(session, *in))
        return Outcome::Refused;

    const long size = in->streamSize;
    if (size > kBitstreamRoom) {
        session.Message(Format("The bitstream of %ld bytes would reach the boot ROM firmware at $F0000 "
                           "(room for %ld bytes).\r\nNothing was programmed.",
                           size, kBitstreamRoom));
        return Outcome::Refused;
    }
    // Nothing is erased before the user has seen what is to be programmed.
    if (!session.Ui().AskYesNo(Format("%s\r\n\r\nThe SPI flash will be erased from address 0 and programmed "
                                   "with these %ld bytes.\r\n\r\nProceed?",
                                   in->bit.header.Summary().c_str(), size),
                            kProgramCaption))
        return Outcome::Cancelled;
    if (LeaveMonitorForLoader(session) != Outcome::Done)
        return Outcome::Failed;

    const int pieces = static_cast<int>((size + Loader::kBlockSize - 1) / Loader::kBlockSize);
    const int sectors = static_cast<int>((size + Loader::kSectorSize - 1) / Loader::kSectorSize);
    const bool verify = FirmwareState(session).verifyFlash;
    CLongCommand run(session, "SPI Flash Program", long(pieces) * (Loader::kBlockSize + 16) * (verify ? 2 : 1),
                     sectors * kEraseSeconds + pieces * kProgramSeconds);
    if (const Outcome programmed = ProgramStream(session, in->Stream(), size, run); programmed != Outcome::Done)
        return programmed;
    if (verify && VerifyRange(session, 0, in->Stream(), size, run) != Outcome::Done)
        return Outcome::Failed;
    session.Message(Format("%ld Bytes Programmed.", size), MsgIcon::Information);
    return Outcome::Done;
}

Outcome CompareBitFile(CSession& session)
{
    Outcome ended = Outcome::Failed;
    const std::optional<CBitInput> in = OpenBitFile(session, Loader::kFlashSize, ended);
    if (!in)
        return ended;
    SetFields(session, nullptr, "16384");
    if (!CheckBitHeader(session, *in))
        return Outcome::Refused;
    session.Message(in->bit.header.Summary(), MsgIcon::Information);

    const long size = in->streamSize;
    if (size > Loader::kFlashSize) {
        session.Message(Format("The bitstream of %ld bytes is longer than the SPI flash (%d bytes).\r\n"
                           "Nothing was compared.",
                           size, Loader::kFlashSize));
        return Outcome::Refused;
    }
    if (LeaveMonitorForLoader(session) != Outcome::Done)
        return Outcome::Failed;
    const int pieces = static_cast<int>((size + Loader::kBlockSize - 1) / Loader::kBlockSize);
    CLongCommand run(session, "SPI Flash Compare", long(pieces) * Loader::kBlockSize);
    uint8_t* block = session.Transfer().buffer.data() + session.Transfer().bufferOffset;
    long total = 0;
    uint16_t page = 0;
    for (int k = 0; k < pieces; ++k, page += Loader::kPagesPerBlock) {
        if (run.Cancelled()) {
            session.Message(Format("Compare stopped after %ld bytes compared alike.", total));
            return Outcome::Cancelled;
        }
        run.Part(Format("piece %d of %d", k + 1, pieces));
        const int n = static_cast<int>(std::min<long>(Loader::kBlockSize, size - total));
        std::copy_n(in->Stream() + total, n, block);
        const CPieceCompare piece = ComparePiece(session, page, block, n);
        if (!piece.Heard(session)) {
            session.Message(LoaderProblem(session, kCommError));
            return Outcome::Failed;
        }
        run.Advance(Loader::kBlockSize);
        if (piece.received != Loader::kBlockSize)
            session.Message(Format("received %d bytes", piece.received));
        if (piece.differsAt >= 0) {
            session.Message(Format("Comparison failed at offset %ld", total));
            return Outcome::Failed;
        }
        total += n;
    }
    session.Message(Format("%ld bytes successfully compared.", total), MsgIcon::Information);
    return Outcome::Done;
}

Outcome ProgramSpiBootrom(CSession& session)
{
    SetFields(session, "0", nullptr);
    uint8_t* block = session.Transfer().buffer.data() + session.Transfer().bufferOffset;
    std::fill_n(block, Loader::kBlockSize, kErasedByte);
    // A cancelled load ends here: sector 15 is never erased for nothing.
    if (const Outcome loaded = LoadForLoader(session); loaded != Outcome::Done)
        return loaded;
    if (const Outcome inside = TransferBlockInBuffer(session); inside != Outcome::Done)
        return inside;
    block = session.Transfer().buffer.data() + session.Transfer().bufferOffset;   // where the load left it
    if (!session.Ui().AskYesNo(Format("The boot ROM sector of the SPI flash ($F0000) will be erased and "
                                   "programmed with %d bytes.\r\n\r\nProceed?",
                                   session.Transfer().length),
                            kBootromCaption))
        return Outcome::Cancelled;
    if (LeaveMonitorForLoader(session) != Outcome::Done)
        return Outcome::Failed;

    const bool verify = FirmwareState(session).verifyFlash;
    CLongCommand run(session, "SPI Flash Bootrom Programming", Loader::kBlockSize * (verify ? 2 : 1),
                     kEraseSeconds + kProgramSeconds);
    run.Part("sector 15");
    const CFlashWaitResult erased =
        EraseSector(LoaderOf(session), session.Clock(), session.Config().hardwareType, kBootromSector);
    if (FlashStep(session, erased, kEraseLate, kEraseCommError) != Outcome::Done)
        return Outcome::Failed;
    // From here until the program step is done the board has no boot firmware:
    // the block gets more than one try, and a failure says what is at stake.
    CFpgaBlockResult sent;
    sent.kind = CFpgaBlockResult::Kind::NoHandshake;
    for (int attempt = 0; attempt < kBootromSendTries && !sent.ok(); ++attempt) {
        if (attempt > 0 && session.Link().port.LineLost())
            break;
        sent = SendLoaderBlock(LoaderOf(session), block, session.Transfer().length);
    }
    if (!sent.ok()) {
        session.Message(LoaderProblem(session, LoaderBlockProblem(sent)));
        session.Message(kBootromBlank);
        return Outcome::Failed;
    }
    if (FlashStep(session, ProgramPages(LoaderOf(session), kBootromPage), kProgramLate) != Outcome::Done) {
        session.Message(kBootromBlank);
        return Outcome::Failed;
    }
    run.Advance(Loader::kBlockSize);
    if (verify && VerifyRange(session, kBootromPage, block, Loader::kBlockSize, run) != Outcome::Done)
        return Outcome::Failed;
    session.Message(Format("%d Bytes Programmed.", session.Transfer().length), MsgIcon::Information);
    return Outcome::Done;
}
