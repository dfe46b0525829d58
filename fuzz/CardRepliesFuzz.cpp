// SPDX-License-Identifier: GPL-3.0-or-later
// The board's answers to the card commands: sector reads and writes, the
// store's search, "Edit FAT", the backup, restore and verify runs, the raw
// transfers and a picture sent to a slot. The fuzz input picks a few commands
// in a row with their dialog answers and supplies, burst by burst, what the
// board answers. The line is a socket pair in memory and time-outs pass
// without real waiting.

#include "support/FuzzSupport.h"

#include "app/CompanionDlg.h"
#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/dialogs/BackupDlg.h"
#include "card/dialogs/FatEditDlg.h"
#include "card/dialogs/RawCardDlg.h"
#include "link/MonitorProtocol.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kCommandsPerRun = 4;
constexpr int kDialogsPerCommand = 8;        // then every dialog ends with Cancel
constexpr size_t kLongestReply = 2048;
constexpr uint8_t kLongReply = 0xFF;         // a length follows
constexpr uint8_t kSectorReply = 0xFE;       // '*', 512 bytes of the input, their right sum

// The backup folder as each run finds it: a whole 16K item in slot 0, an
// entry without its data in slot 1, a few stray bytes in slot 2.
std::string g_raw;
bool g_folderChanged = true;

void LayBackupFolder()
{
    const std::string folder = ScratchDirectory() + "/mmc-backup";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    std::vector<uint8_t> item(Card::kEntrySize + 32 * Card::kSectorSize);
    for (size_t i = 0; i < item.size(); ++i)
        item[i] = static_cast<uint8_t>(i * 13 + 5);
    FatEntry entry(item.data());
    entry.SetType(1);
    entry.SetNameAsTyped("Whole");
    WriteScratchFile("mmc-backup/[0000] Whole (16K).mmc", item.data(), item.size());
    entry.SetType(2);
    entry.SetNameAsTyped("Entry only");
    WriteScratchFile("mmc-backup/[0001] Entry only (48K).mmc", item.data(), Card::kEntrySize);
    WriteScratchFile("mmc-backup/[0002] Stray.mmc", item.data(), 5);
    g_folderChanged = false;
}

std::string Text(FuzzedDataProvider& input)
{
    return input.ConsumeRandomLengthString(12);
}

// Every dialog of the card commands, answered from the input; after a few
// the answers end the command.
class CDialogAnswers {
public:
    explicit CDialogAnswers(FuzzedDataProvider& input) : m_input(input) {}

    void operator()(CModalDlg& modal)
    {
        const bool enough = ++m_shown > kDialogsPerCommand || m_input.remaining_bytes() == 0;
        if (auto* fat = As<CFatEditDlg>(modal))
            return Fat(*fat, enough);
        if (auto* box = As<CBackupDlg>(modal)) {
            box->m_firstText = std::to_string(m_input.ConsumeIntegralInRange<int>(-1, 12));
            box->m_lastText = std::to_string(m_input.ConsumeIntegralInRange<int>(-1, 12));
            box->m_nextText = Text(m_input);
            for (int spins = m_input.ConsumeIntegralInRange<int>(0, 2); spins > 0; --spins)
                box->OnOffsetSpin(m_input.ConsumeBool() ? -1 : 1);
            box->OnActionButton(enough ? CBackupDlg::kNone
                                       : static_cast<CBackupDlg::Action>(m_input.ConsumeIntegralInRange<int>(0, 3)));
            return;
        }
        if (auto* raw = As<CRawCardDlg>(modal)) {
            if (m_input.ConsumeBool()) {
                raw->m_positionText = std::to_string(m_input.ConsumeIntegralInRange<int64_t>(-2, 8400000));
                raw->m_lengthText = std::to_string(m_input.ConsumeIntegralInRange<int>(-1, 4));
                raw->m_positionUnit = m_input.ConsumeBool() ? CRawCardDlg::kMb : CRawCardDlg::kKb;
                raw->m_lengthUnit = CRawCardDlg::kKb;
            }
            return;
        }
        if (auto* regs = As<CSnapRegsDlg>(modal)) {
            if (m_input.ConsumeBool())
                regs->m_slotText = Text(m_input);
            regs->m_reg7FFD = m_input.ConsumeIntegral<uint8_t>();
        }
    }

private:
    void Fat(CFatEditDlg& fat, bool enough)
    {
        if (enough) {
            fat.OnOK();
            return;
        }
        for (int moves = m_input.ConsumeIntegralInRange<int>(0, 3); moves > 0; --moves) {
            const int delta = m_input.ConsumeBool() ? -1 : 1;
            switch (m_input.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: fat.OnSectorSpin(delta); break;
            case 1: fat.OnSlotSpin(delta); break;
            case 2: fat.OnTypeSpin(delta); break;
            case 3: fat.OnNameChanged(Text(m_input)); break;
            default: fat.OnHeaderChanged(Text(m_input)); break;
            }
        }
        static constexpr CFatEditDlg::Action kActions[] = {
            CFatEditDlg::kCancel,      CFatEditDlg::kOk,      CFatEditDlg::kEditEntry, CFatEditDlg::kLoadSector,
            CFatEditDlg::kSpecialTask, CFatEditDlg::kRawRead, CFatEditDlg::kRawWrite,
        };
        const CFatEditDlg::Action action = m_input.PickValueInArray(kActions);
        if (action == CFatEditDlg::kOk)
            fat.OnOK();
        else if (action != CFatEditDlg::kCancel)
            fat.OnActionButton(action);
    }

    FuzzedDataProvider& m_input;
    int m_shown = 0;
};

void RunFuzzedCommand(CFuzzSession& fuzz, FuzzedDataProvider& input)
{
    CCompanionDlg& session = *fuzz.dlg;
    if (input.ConsumeBool())
        session.Link().loggedIn = !session.Link().loggedIn;
    fuzz.ui.yes = input.ConsumeBool();
    fuzz.ui.editDialog = CDialogAnswers(input);
    // Files for the raw transfers that the commands or Edit FAT may start.
    for (int i = 0; i < 3; ++i) {
        fuzz.ui.saveFiles.push_back(ScratchDirectory() + "/raw-read.bin");
        fuzz.ui.openFiles.push_back(g_raw);
    }
    CCardState& card = CardState(session);
    Card::Sector sector{};

    switch (input.ConsumeIntegralInRange<int>(0, 10)) {
    case 0: ReadCardSector(session, input.ConsumeIntegralInRange<int64_t>(-1, Card::kMaxSector + 1), sector.data()); break;
    case 1:
        WriteCardSector(session, input.ConsumeIntegralInRange<int64_t>(-1, Card::kMaxSector + 1), sector.data());
        break;
    case 2: LocateCardLayout(session); break;
    case 3: EditFat(session); break;
    case 4:
        g_folderChanged = true;              // a backup writes its files there
        BackupRestoreVerify(session);
        break;
    case 5:
        card.m_cardBase = input.ConsumeBool() ? 0 : Card::kStoreStride;
        UpdateLayoutHeader(session, input.ConsumeIntegral<uint16_t>());
        break;
    case 6: ReadRawCardData(session); break;
    case 7: WriteRawCardData(session); break;
    case 8: CompareRawCardData(session); break;
    case 9:
        card.m_cardBase = input.ConsumeBool() ? 0 : Card::kStoreStride;
        SendImageToCard(session, input.PickValueInArray({0, 1, 8, kLastSlot, kLastSlot + 1}), Text(input));
        break;
    default: {
        // A run straight over a few slots of the store at the start of the card.
        card.m_cardBase = 0;
        g_folderChanged = true;
        const int first = input.ConsumeIntegralInRange<int>(0, 3);
        const int last = input.ConsumeIntegralInRange<int>(0, 4);
        switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: BackupSlots(session, first, last, 0); break;
        case 1: RestoreSlots(session, first, last, 0); break;
        default: VerifySlots(session, first, last, 0); break;
        }
        break;
    }
    }
    fuzz.ui.editDialog = nullptr;
    fuzz.ui.openFiles.clear();
    fuzz.ui.saveFiles.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<uint8_t> raw(1300);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>(i * 7);
    g_raw = WriteScratchFile("raw.bin", raw.data(), raw.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_folderChanged)
        LayBackupFolder();
    FuzzedDataProvider input(data, size);
    CFuzzSession fuzz;
    CCompanionDlg& session = *fuzz.dlg;
    session.Link().loggedIn = true;
    // The replies are taken from the front of the input, the choices from its end.
    CMemoryLine line(session.Link().port, [&input](const uint8_t*, uint32_t) {
        const uint8_t form = input.ConsumeIntegral<uint8_t>();
        if (form == kSectorReply) {
            std::vector<uint8_t> reply = input.ConsumeBytes<uint8_t>(Card::kSectorSize);
            reply.resize(Card::kSectorSize, 0);
            const uint16_t sum = BlockSum(reply.data(), Card::kSectorSize);
            reply.insert(reply.begin(), Monitor::kAck);
            reply.push_back(static_cast<uint8_t>(sum));
            reply.push_back(static_cast<uint8_t>(sum >> 8));
            return reply;
        }
        const size_t length = form == kLongReply ? input.ConsumeIntegralInRange<size_t>(0, kLongestReply) : form;
        return input.ConsumeBytes<uint8_t>(length);
    });
    for (int i = 0; i < kCommandsPerRun && input.remaining_bytes() > 0; ++i)
        RunFuzzedCommand(fuzz, input);
    return 0;
}
