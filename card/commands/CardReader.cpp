// SPDX-License-Identifier: GPL-3.0-or-later
// SD/MMC > "Use Card Reader or Image": the card commands on an image file or
// a card reader's device in place of the card in the board, and back.

#include "base/TextUtil.h"
#include "card/CardState.h"
#include "card/commands/CardHandlers.h"
#include "card/exchanges/CardFile.h"
#include "link/Session.h"

namespace {
const CFileQuery kCardQuery = {"Use Card Reader or Image",
                               {{"Card images *.img", "*.img;*.bin"}, {"All files *.*", "*"}},
                               "",
                               "img",
                               true};
// Which card the commands act on, for the status bar: "the board's card",
// "image card.img", "card reader /dev/sdb (...)".
std::string SourceName(const CCardState& card)
{
    return card.m_file ? CardFileName(*card.m_file) : "the board's card";
}
}  // namespace

std::string CardSourceText(CSession& session)
{
    return "Card: " + SourceName(CardState(session));
}

std::unique_ptr<CCardFile> OpenCardFile(const std::string& path, const CCardSystemPaths& paths, std::string& why)
{
    CCardOpenResult opened = CCardFile::Open(path, paths);
    why = CardOpenText(opened);
    return std::move(opened.file);
}

bool UseCardFile(CSession& session, const std::string& path, std::string& why, std::string* note)
{
    // The card in use holds its lock: the same card chosen again is let go
    // first, so that it is opened afresh rather than refused as busy.
    CCardState& current = CardState(session);
    if (current.m_file && current.m_file->IsSameFile(path))
        UseBoardCard(session);
    std::unique_ptr<CCardFile> file = OpenCardFile(path, CCardSystemPaths{}, why);
    if (!file)
        return false;
    if (note)
        *note = OpeningNoteText(*file);
    CCardState& card = CardState(session);
    card.m_file = std::move(file);
    card.m_cardBase = -1;                    // the store is searched afresh on the new card
    session.Ui().ShowCardSource(CardSourceText(session));
    return true;
}

std::string CardInUseRefusal(CSession& session, const std::string& path)
{
    const CCardFile* file = CardState(session).m_file.get();
    if (!file || !file->IsSameFile(path))
        return "";
    return Format("%s is the card the commands act on (%s): it is not written as an output file.", path.c_str(),
                  CardFileName(*file).c_str());
}

void UseBoardCard(CSession& session)
{
    CCardState& card = CardState(session);
    card.m_file.reset();
    card.m_cardBase = -1;
    session.Ui().ShowCardSource(CardSourceText(session));
}

Outcome UseCardReaderOrImage(CSession& session)
{
    CCardState& card = CardState(session);
    if (!card.ThroughBoard()) {
        if (!session.Ui().AskYesNo(Format("The card commands act on the %s.\r\nSwitch them back to the card in "
                                       "the board?",
                                       SourceName(card).c_str())))
            return Outcome::Cancelled;
        UseBoardCard(session);
        return Outcome::Done;
    }
    const std::optional<std::string> path = session.ChooseOpenFile(kCardQuery);
    if (!path)
        return Outcome::Cancelled;
    std::string why, note;
    if (!UseCardFile(session, *path, why, &note)) {
        session.Message(why);
        return Outcome::Failed;
    }
    if (!note.empty())
        session.Message(note, MsgIcon::Information);
    return Outcome::Done;
}

bool ConfirmRawWrite(CSession& session, int64_t first, int64_t count)
{
    CCardFile* file = CardState(session).m_file.get();
    if (!file || !file->IsDevice())
        return true;
    const CBlockDeviceInfo& device = file->Device();
    const std::string question =
        Format("Write %lld sectors from sector %lld straight to the card reader's device %s (%s%s%s)?\r\nWhat "
               "is there now is overwritten, whether or not it holds a snapshot store.",
               static_cast<long long>(count), static_cast<long long>(first), file->Path().c_str(),
               device.model.empty() ? "no model named" : device.model.c_str(), ", ",
               SizeText(file->Size()).c_str());
    if (!session.Ui().AskYesNo(question))
        return false;
    file->AllowWritesBeforeStore();
    return true;
}
