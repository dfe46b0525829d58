// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the card: the FAT editor, the slot runs, the raw transfers and
// the image sequence, each the menu entry's handler with its dialogs
// answered from the arguments.

#include "app/CommandTable.h"
#include "app/CompanionDlg.h"
#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/dialogs/BrowseDlg.h"
#include "cli/CliFrontEnd.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "snapshot/dialogs/SnapRegsDlg.h"

#include <cctype>

namespace {
// Turns the words of each card command into a CommandRun. The Parse functions read and check the
// arguments at once and return a closure that holds the checked values. When the closure runs, it
// first queues the answers for the dialogs and file questions, in the order the menu handler will
// ask, and calls RunCommand last, since the handler draws on that queue while it runs. Usage
// errors found here therefore come before any card work. AddCardArgs ties the parsers to the
// command names.
constexpr int64_t kKilo = 1024;

// ---- fat, fat-set ------------------------------------------------------------------

// The editor's texts for the shown sector and each of its eight entries.
std::string FatView(CFatEditDlg& d)
{
    std::string out = d.m_offsetText + "\n" + d.m_fatSizeText + "\n";
    out += Format("Fat Sector # %s\n", d.m_fatSectorText.c_str());
    out += "First two bytes of current Fat sector: " + d.m_headerText + "  (" + d.m_headerLabel + ")\n";
    // The loop moves the dialog's own selection to get at each entry, so the index found here is
    // kept and put back afterwards, with a refresh to bring the texts in line with it again.
    const uint8_t shown = d.m_slotIndex;
    for (uint8_t i = 0; i < Card::kEntriesPerSector; ++i) {
        d.m_slotIndex = i;
        // The texts printed below are the dialog's members, so the refresh has to come between
        // setting the index and reading them.
        d.RefreshFatView();
        FatEntry entry = d.Entry();
        out += Format("Slot # %s  \"%s\"  Type: %s  %s\n", d.m_globalSlotText.c_str(), TerminalName(d.m_nameText).c_str(),
                      d.m_typeText.c_str(), EntryTimeText(entry.Bytes()).c_str());
        out += "    " + d.m_firstDataText + "   " + d.m_absoluteDataText + "\n";
    }
    d.m_slotIndex = shown;
    d.RefreshFatView();
    return out;
}

// The 32 bytes of an entry's name field as they are on the card, NUL and
// what follows it included, in hexadecimal: "name" ends at the first NUL.
std::string NameBytesHex(FatEntry& entry)
{
    // Two digits for each byte: a name field that begins with "AB" and a NUL gives "414200" and
    // goes on with whatever bytes follow, to the end of the field.
    std::string hex;
    for (int i = 0; i < FatEntry::kNameSize; ++i)
        hex += Format("%02x", entry[FatEntry::kName + i]);
    return hex;
}

// The same entries for scripts: one JSON object per slot, a line each, the
// name as its bytes are on the card, and those bytes in hexadecimal.
// has_screen: the slot's item has a screen to show (raw data is told from a
// picture by its first sector, which is read for it).
std::string FatJson(CCompanionDlg& session, CFatEditDlg& d)
{
    std::string out;
    const uint8_t shown = d.m_slotIndex;
    for (uint8_t i = 0; i < Card::kEntriesPerSector; ++i) {
        d.m_slotIndex = i;
        d.RefreshFatView();
        FatEntry entry = d.Entry();
        const SlotType type = entry.Type();
        std::string time = EntryTimeText(entry.Bytes());
        // Blanks at the end are dropped for scripts, and a time of blanks alone becomes an empty
        // string. The empty test has to come first, because back() on an empty string is
        // undefined.
        while (!time.empty() && time.back() == ' ')
            time.pop_back();
        // For has_screen the slot number is tested before SlotHasScreen is called: an entry whose
        // global slot lies beyond kLastSlot gets false and its data is not looked at.
        out += CJsonObject()
                   .Number("slot", d.GlobalSlot())
                   .Number("fat_sector", d.m_fatSector)
                   .Number("type", type.code)
                   .Text("type_text", type.Text())
                   .Text("name", entry.RawName())
                   .Text("name_bytes", NameBytesHex(entry))
                   .Text("time", time)
                   .Number("first_data_sector", Card::FirstDataSectorOf(d.GlobalSlot()))
                   .Number("absolute_data_sector", d.m_dataSector)
                   .Bool("has_screen", d.GlobalSlot() <= kLastSlot && SlotHasScreen(session, d.GlobalSlot(), entry.Bytes()))
                   .Line();
    }
    d.m_slotIndex = shown;
    d.RefreshFatView();
    return out;
}

CommandRun ParseFat(CArgs& args, int command)
{
    const bool json = args.JsonFlag();
    const int sector = static_cast<int>(args.Number("SECTOR", 0, CFatEditDlg::kLastFatSector));
    args.End();
    return [sector, json, command](CCompanionDlg& session, CCliFrontEnd& ui) -> Outcome {
        // The sector is chosen in the card state before the command starts, so the editor already
        // has it when the queued answer looks at its entries.
        CardState(session).fatEditDlg.m_fatSector = sector;
        // Tells a view that was printed from a command cancelled before the editor came up; only
        // the first counts as Done. The queued answer refers to this local variable, so it has to
        // be used up before the closure returns.
        bool shown = false;
        ui.QueueDialog(AnswerDialog<CFatEditDlg>([&session, &ui, &shown, json](CFatEditDlg& d) {
            if (json)
                ui.PrintJson(FatJson(session, d));
            else
                ui.Print(FatView(d));
            shown = true;
            return false;                    // Cancel: nothing reaches the card
        }));
        const Outcome outcome = RunCommand(session, command);
        // A view: leaving it with Cancel is its successful end.
        return outcome == Outcome::Cancelled && shown ? Outcome::Done : outcome;
    };
}

// The edits asked for by fat-set. An unset member means the option was not given and the field is
// left alone, which keeps "--type 0" apart from no --type at all.
struct CFatEdit {
    std::optional<std::string> name, time, header;
    std::optional<int64_t> type;
};

// "W DD/MM/YY H:MM:SS" as the entry editor shows a time: day of the week
// 1..7, a date and a time of day that can be. Anything else would be stored
// as zeros or as an impossible time without a word: a usage error.
void CheckEntryTime(const std::string& text)
{
    const char* const kForm = "--time must be \"W DD/MM/YY H:MM:SS\" (day of the week 1-7, e.g. \"3 25/12/11 "
                              "9:05:00\")";
    // The three helpers share this position and each moves it past what it accepted, so the calls
    // further down spell out the format in order. For "3 25/12/11 9:05:00" it stands at 2 before
    // the date, at 11 before the hour and at 18, the length of the text, at the end.
    size_t at = 0;
    // Tells whether it passed a blank at all: the two gaps between the parts demand one, while
    // blanks at the start and the end are merely allowed.
    auto skipSpaces = [&] {
        const size_t from = at;
        while (at < text.size() && text[at] == ' ')
            ++at;
        return at > from;
    };
    auto number = [&](int maxDigits, int low, int high) {
        int value = 0, digits = 0;
        // The cast matters because std::isdigit is undefined for a negative char, which a byte
        // above 127 can be. The digit limit keeps the value at 99 or less, so it cannot overflow.
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < maxDigits) {
            value = value * 10 + (text[at++] - '0');
            ++digits;
        }
        // A digit left over after the longest allowed number is an error, not the start of the
        // next field: a year given as "2011" stops after "20" and is refused.
        if (digits == 0 || (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))))
            throw CUsageError(Format("%s, not \"%s\"", kForm, text.c_str()));
        if (value < low || value > high)
            throw CUsageError(Format("%s: %d is out of range in \"%s\"", kForm, value, text.c_str()));
        return value;
    };
    auto expect = [&](char c) {
        if (at >= text.size() || text[at] != c)
            throw CUsageError(Format("%s, not \"%s\"", kForm, text.c_str()));
        ++at;
    };
    skipSpaces();
    number(1, 1, 7);
    if (!skipSpaces())
        throw CUsageError(Format("%s, not \"%s\"", kForm, text.c_str()));
    number(2, 1, 31);
    expect('/');
    number(2, 1, 12);
    expect('/');
    number(2, 0, 99);
    if (!skipSpaces())
        throw CUsageError(Format("%s, not \"%s\"", kForm, text.c_str()));
    number(2, 0, 23);
    expect(':');
    number(2, 0, 59);
    expect(':');
    number(2, 0, 59);
    skipSpaces();
    if (at != text.size())
        throw CUsageError(Format("%s, not \"%s\"", kForm, text.c_str()));
}

CommandRun ParseFatSet(CArgs& args, int command)
{
    CFatEdit e;
    e.name = args.TextOption("--name");
    // Counts bytes, not letters, so a character encoded in several bytes uses up several places. A
    // name of exactly kNameSize bytes is accepted.
    if (e.name && e.name->size() > size_t(FatEntry::kNameSize))
        throw CUsageError(Format("--name holds at most %d characters, not %zu (\"%s\")", FatEntry::kNameSize,
                                 e.name->size(), e.name->c_str()));
    e.type = args.Option("--type", 0, 255);
    e.time = args.TextOption("--time");
    if (e.time)
        CheckEntryTime(*e.time);
    // Kept as text because OnHeaderChanged is handed text. The number is written out in decimal
    // whichever way it was typed: 0x10 goes on as "16".
    if (const std::optional<int64_t> header = args.Option("--header", 0, 0xFFFF))
        e.header = DecimalText(*header);
    const int slot = static_cast<int>(args.Number("SLOT", 0, kLastSlot));
    args.End();
    return [slot, e, command](CCompanionDlg& session, CCliFrontEnd& ui) -> Outcome {
        // A slot number splits into sector and entry. With eight entries to a sector, slot 19 is
        // in sector 19 / 8 = 2, and the answer below selects entry 19 % 8 = 3.
        CardState(session).fatEditDlg.m_fatSector = slot / Card::kEntriesPerSector;
        ui.QueueDialog(AnswerDialog<CFatEditDlg>([slot, e](CFatEditDlg& d) {
            d.m_slotIndex = static_cast<uint8_t>(slot % Card::kEntriesPerSector);
            // Selects the slot's entry before the edits; made earlier, they would apply to
            // whichever entry was shown before.
            d.RefreshFatView();
            if (e.header)
                d.OnHeaderChanged(*e.header);
            if (e.name)
                d.OnNameChanged(*e.name);
            // The type is written straight into the entry, not through a handler of the dialog as
            // the header and the name are, so the view is refreshed here by hand.
            if (e.type) {
                d.Entry().SetType(static_cast<uint8_t>(*e.type));
                d.RefreshFatView();
            }
            if (e.time)
                d.OnActionButton(CFatEditDlg::kEditEntry);
            d.OnOK();
            return true;
        }));
        // A new time needs three answers, used in this order: the FAT editor with the other edits
        // and its Edit Entry button, the entry editor that takes the time, and the FAT editor once
        // more for its OK. Without --time the first answer does the whole job.
        if (e.time) {
            ui.QueueDialog(AnswerDialog<CSnapRegsDlg>([e](CSnapRegsDlg& d) {
                // The dialog is set up first and the time filled in after it, so the set-up cannot
                // replace the given text. OnOK's own result decides how the dialog is answered.
                d.OnInitDialog();
                d.m_slotText = *e.time;
                return d.OnOK();
            }));
            ui.QueueDialog(AnswerDialog<CFatEditDlg>([](CFatEditDlg& d) {
                d.OnOK();
                return true;
            }));
        }
        return RunCommand(session, command);
    };
}

// ---- backup, restore, verify ---------------------------------------------------------

template <CBackupDlg::Action Action>
CommandRun ParseSlotRun(CArgs& args, int command)
{
    // The && keeps each flag to its own action: verify and backup do not ask for --verify, nor
    // restore and verify for --changed, so there the word is left unread among the arguments.
    const bool verifyWrites = Action == CBackupDlg::kRestore && args.Flag("--verify");
    const bool changedOnly = Action == CBackupDlg::kBackup && args.Flag("--changed");
    const std::optional<int64_t> next = args.Option("--next", 0, 0xFFFF);
    const std::optional<int64_t> offset = args.Option("--offset-mb", 0, CBackupDlg::kLastOffsetMb);
    // Option has checked the range; this checks the step. 512 leaves no remainder, while 300
    // leaves 44 and is refused.
    if (offset && *offset % CBackupDlg::kOffsetStepMb != 0)
        throw CUsageError("--offset-mb must be a multiple of 256 (the dialog's steps)");
    const int64_t first = args.Number("FIRST", 0, kLastSlot);
    const int64_t last = args.Number("LAST", 0, kLastSlot);
    args.End();
    return [=](CCompanionDlg& session, CCliFrontEnd& ui) -> Outcome {
        ui.QueueDialog(AnswerDialog<CBackupDlg>([=](CBackupDlg& d) {
            d.m_firstText = DecimalText(first);
            d.m_lastText = DecimalText(last);
            // Without --next the dialog keeps the text it already has, and the same goes for the
            // offset below.
            if (next)
                d.m_nextText = DecimalText(*next);
            // The dialog holds the offset both as a number and as text; both are set so that they
            // agree.
            if (offset) {
                d.m_offsetMb = static_cast<int>(*offset);
                d.m_offsetText = DecimalText(*offset);
            }
            // Both marks are written either way, not just when asked for, so the run does not
            // depend on what the dialog held before.
            d.m_verifyWrites = verifyWrites ? 1 : 0;
            d.m_changedOnly = changedOnly ? 1 : 0;
            // The button comes after all the fields, since the run it starts is to use them.
            d.OnActionButton(Action);
            return true;
        }));
        return RunCommand(session, command);
    };
}

// ---- raw-read, raw-write, raw-compare ---------------------------------------------------

// A card position or length as the dialog takes it: a number of KB.
std::string KbText(int64_t bytes, const char* what)
{
    // Refused, not rounded, so that no transfer covers another range than the one asked for: 1536
    // leaves 512 and fails, while 2M, 2097152 bytes, becomes "2048".
    if (bytes % kKilo != 0)
        throw CUsageError(Format("%s: the card is addressed in whole KB (suffix K or M, or a multiple of 1024)",
                                 what));
    return DecimalText(bytes / kKilo);
}

CommandRun ParseRaw(CArgs& args, int command)
{
    // One parser serves the read, the write and the compare; the command id decides whether
    // --verify is asked for, which only the write does.
    const bool verifyWrites = command == CommandId::kWriteRawCard && args.Flag("--verify");
    const std::string file = args.File("FILE");
    // The limit is 2 to the 40th bytes, or 1073741824 KB. The shift is made in 64 bits because it
    // would not fit a 32-bit int.
    const std::string position = KbText(args.Number("POSITION", 0, int64_t(1) << 40, true), "POSITION");
    const int64_t lengthBytes = args.Number("LENGTH", 0, int64_t(1) << 40, true);
    // Has to be caught by itself: 0 is a multiple of 1024, so KbText would let it through.
    if (lengthBytes == 0)
        throw CUsageError("LENGTH must not be 0: the transfer needs at least 1K");
    const std::string length = KbText(lengthBytes, "LENGTH");
    args.End();
    return [=](CCompanionDlg& session, CCliFrontEnd& ui) -> Outcome {
        ui.QueueDialog(AnswerDialog<CRawCardDlg>([=](CRawCardDlg& d) {
            // KbText has already divided both values by 1024, so the units have to be KB whatever
            // the dialog showed before.
            d.m_positionText = position;
            d.m_positionUnit = CRawCardDlg::kKb;
            d.m_lengthText = length;
            d.m_lengthUnit = CRawCardDlg::kKb;
            // Comes after the position and its unit, so that it works from the new values.
            d.ShowSectorNumber();
            d.m_verifyWrites = verifyWrites ? 1 : 0;
            return true;
        }));
        // The file name is not a field of the dialog: it is queued separately, as the answer to
        // the handler's file question.
        ui.QueueFile(file);
        return RunCommand(session, command);
    };
}

// ---- image-seq ---------------------------------------------------------------------------

CommandRun ParseImageSeq(CArgs& args, int command)
{
    const bool current = args.Flag("--current");
    const int64_t first = args.Number("FIRST_SLOT", 0, kLastSlot);
    args.End();
    return [=](CCompanionDlg& session, CCliFrontEnd& ui) -> Outcome {
        ui.QueueDialog(AnswerDialog<CImageSeqDlg>([=](CImageSeqDlg& d) {
            d.m_firstBlockText = DecimalText(first);
            // The first slot is filled in before the button, so OnSendCurrent finds it in place.
            // With or without --current the answer then ends as OK.
            if (current)
                d.OnSendCurrent();
            return true;
        }));
        return RunCommand(session, command);
    };
}
// ---- screens, screen ---------------------------------------------------------------------

// The browser's last answer: it closes, the command ends with what it did.
ModalAnswer CloseBrowser()
{
    return AnswerDialog<CBrowseDlg>([](CBrowseDlg&) { return false; });
}

// Every tile chosen once all screens are known; the browser closes instead
// when the reading ended early (it has said why).
bool ChooseAllLoaded(CBrowseDlg& d)
{
    const size_t count = d.m_items.Size();
    // The choice is a list of positions in m_items, rebuilt from nothing. At the first item not
    // loaded it is left half filled, so a caller must not save after false. An empty list gives
    // false too, so that nothing is saved from it.
    d.m_chosen.clear();
    for (size_t i = 0; i < count; ++i) {
        if (!d.m_items.At(i).loaded)
            return false;
        d.m_chosen.push_back(i);
    }
    return count > 0;
}

CommandRun ParseScreens(CArgs& args, int command)
{
    const bool scr = args.Flag("--scr");
    const int64_t first = args.Number("FIRST", 0, kLastSlot);
    const int64_t last = args.Number("LAST", 0, kLastSlot);
    // Equal numbers are fine and mean one slot. The casts are there because int64_t is not long
    // long on every platform, and %lld needs exactly that.
    if (first > last)
        throw CUsageError(Format("FIRST (%lld) is after LAST (%lld)", static_cast<long long>(first),
                                 static_cast<long long>(last)));
    const std::string folder = args.File("DIR");
    args.End();
    return [=](CCompanionDlg& session, CCliFrontEnd& ui) -> Outcome {
        // The browser is answered three times: open the card's slots, choose and save every
        // screen, close. The order of the queue is the order of these steps.
        ui.QueueDialog(AnswerDialog<CBrowseDlg>([=](CBrowseDlg& d) {
            d.m_source = CBrowseDlg::kCard;
            d.m_firstText = DecimalText(first);
            d.m_lastText = DecimalText(last);
            return d.OnAction(CBrowseDlg::kOpen);
        }));
        ui.QueueDialog(AnswerDialog<CBrowseDlg>([=](CBrowseDlg& d) {
            // False closes the browser at this point, before the folder and the format are set and
            // without a save.
            if (!ChooseAllLoaded(d))
                return false;
            d.m_saveFolder = folder;
            d.m_saveScr = scr;
            return d.OnAction(CBrowseDlg::kSaveScreen);
        }));
        ui.QueueDialog(CloseBrowser());
        return RunCommand(session, command);
    };
}

CommandRun ParseScreen(CArgs& args, int command)
{
    // A file's screen needs no board.
    args.RunsWithoutBoard();
    const std::string file = args.File("FILE");
    const std::string out = args.File("OUT");
    args.End();
    return [=](CCompanionDlg& session, CCliFrontEnd& ui) -> Outcome {
        // The same three steps as for the slots, but the source is a folder list that holds just
        // the one file.
        ui.QueueDialog(AnswerDialog<CBrowseDlg>([=](CBrowseDlg& d) {
            d.m_source = CBrowseDlg::kFolder;
            d.m_folders = {file};
            return d.OnAction(CBrowseDlg::kOpen);
        }));
        // The && keeps the save from running on an incomplete choice; the browser is then closed
        // instead.
        ui.QueueDialog(AnswerDialog<CBrowseDlg>([](CBrowseDlg& d) {
            return ChooseAllLoaded(d) && d.OnAction(CBrowseDlg::kSaveScreen);
        }));
        // The target is queued as the answer to a file question, where ParseScreens puts a folder
        // into the dialog. The save depends on it, so it has to be there before the command
        // starts.
        ui.QueueFile(out);
        ui.QueueDialog(CloseBrowser());
        return RunCommand(session, command);
    };
}
}  // namespace

// Several rows share one command id: fat and fat-set open the same editor, and backup, restore and
// verify the same dialog. What sets them apart is the parser, or its template argument. The three
// raw commands do the reverse, with one parser and three ids. The argument text in a row is only
// for the help, so it has to be kept in step with what the parser reads.
void AddCardArgs(CCliTable& table)
{
    using namespace CommandId;
    table.Add({
        TableCommand(kEditFat, "fat", "SECTOR [--json]",
                     "{} at that FAT sector, left with Cancel: prints the sector's entries (--json: one "
                     "object per slot)",
                     ParseFat),
        TableCommand(kEditFat, "fat-set", "SLOT [--name TEXT] [--type N] [--time TEXT] [--header N]",
                     "{}: the slot's sector loaded, the fields edited, OK", ParseFatSet),
        TableCommand(kBackupRestoreVerify, "backup", "FIRST LAST [--next N] [--offset-mb M] [--changed]",
                     "{}, Backup (--changed: slots whose file matches are left alone)",
                     ParseSlotRun<CBackupDlg::kBackup>),
        TableCommand(kBackupRestoreVerify, "restore", "FIRST LAST [--next N] [--offset-mb M] [--verify]",
                     "{}, Restore (--verify: each written sector read back and compared)",
                     ParseSlotRun<CBackupDlg::kRestore>),
        TableCommand(kBackupRestoreVerify, "verify", "FIRST LAST [--next N] [--offset-mb M]", "{}, Verify",
                     ParseSlotRun<CBackupDlg::kVerify>),
        TableCommand(kReadRawCard, "FILE POSITION LENGTH", "{}", ParseRaw),
        TableCommand(kWriteRawCard, "FILE POSITION LENGTH [--verify]",
                     "{} (--verify: each written sector read back and compared)", ParseRaw),
        TableCommand(kCompareRawCard, "FILE POSITION LENGTH", "{}", ParseRaw),
        TableCommand(kSendImageSequence, "FIRST_SLOT [--current]", "{} (OK, or \"Send Current\")",
                     ParseImageSeq),
        TableCommand(kBrowseSnapshots, "screens", "FIRST LAST DIR [--scr]",
                     "{} on the slots, Save Screen: DIR/[NNNN] name.png for each slot with a screen (--scr: .scr)",
                     ParseScreens),
        TableCommand(kBrowseSnapshots, "screen", "FILE OUT",
                     "{} on a .snap, .mmc or .scr file, Save Screen: OUT as .png, or .scr by its extension",
                     ParseScreen),
    });
}
