// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot store on the card: its search, the opening every store
// command shares, and the layout header a slot run leaves behind.

#include "card/commands/CardHandlers.h"

#include "base/TextUtil.h"
#include "card/CardState.h"
#include "link/Bytes.h"
#include "link/Session.h"
#include "link/commands/LinkHandlers.h"

CCardState& CardState(CSession& session)
{
    return session.State<CCardState>();
}

CStoreSearch LocateCardLayout(CSession& session)
{
    CStoreSearch search;
    Card::Sector sector;
    for (int64_t p = 0; p + Card::kSignatureSector <= Card::kMaxSector; p += Card::kStoreStride) {
        const CSectorResult result = ReadSectorSilently(session, p + Card::kSignatureSector, sector.data());
        if (!result.ok()) {
            // A '#' past the first probe is where the card ends: the search is
            // over. Anything else, or a card that refuses its first probe, is
            // a card that could not be read: nothing is known of its store.
            const bool ended =
                result.kind == CSectorResult::Kind::Refused || result.kind == CSectorResult::Kind::PastEnd;
            if (ended && p > 0)
                return search;
            search.kind = CStoreSearch::Kind::Unreadable;
            search.failure = result;
            search.failedSector = p + Card::kSignatureSector;
            return search;
        }
        if (Card::HasSignature(sector.data())) {
            search.kind = CStoreSearch::Kind::Found;
            search.base = p;
            return search;
        }
    }
    return search;
}

std::string CardUnreadableMessage(const CStoreSearch& search)
{
    const char* problem = SectorProblemText(search.failure);
    const std::string why = *problem ? problem : "the card answered '#'";
    return Format("The SD/MMC card could not be read while its snapshot store was searched: card sector %lld "
                  "failed (%s).\r\nNothing is known of the store: check the card and the connection, then "
                  "try again.",
                  static_cast<long long>(search.failedSector), why.c_str());
}

const char* const kStoreNotFoundMessage =
    "The $AA55 marker was not found on second sector at none of the\r\n"
    "standard +0, +256MB, +512MB, +768MB Offsets on sd-card.\r\n\r\n"
    "Please use [Q] function on Quendor's keyboard in order\r\n"
    "to initialize the sd-card for use at desired offset.";

Outcome ReachCard(CSession& session)
{
    return !CardState(session).ThroughBoard() || EnsureLoggedIn(session) ? Outcome::Done : Outcome::Failed;
}

Outcome OpenStore(CSession& session)
{
    if (ReachCard(session) != Outcome::Done)
        return Outcome::Failed;
    const CStoreSearch search = LocateCardLayout(session);
    CardState(session).m_cardBase = search.base;
    switch (search.kind) {
    case CStoreSearch::Kind::Found: return Outcome::Done;
    case CStoreSearch::Kind::NotFound: session.Message(kStoreNotFoundMessage); break;
    case CStoreSearch::Kind::Unreadable: session.Message(CardUnreadableMessage(search)); break;
    }
    return Outcome::Failed;
}

Outcome UpdateLayoutHeader(CSession& session, int next, bool readBack, std::string* why)
{
    const int64_t base = CardState(session).m_cardBase;
    Card::Sector first, signature;
    const bool firstRead = ReadCardSector(session, base, first.data()).ok();
    if (!firstRead)
        session.Message("Unable to set the Next SnapShot number.");
    if (!ReadCardSector(session, base + Card::kSignatureSector, signature.data()).ok()) {
        session.Message("Unable to set the Valid-Data-flag on SD/MMC Card");
        return Outcome::Failed;
    }
    // Where no store was found nothing is written: the sectors at that
    // offset may hold anything, a partition table among them.
    auto fail = [&](const std::string& text) {
        if (why)
            *why = text;
        return Outcome::Failed;
    };
    if (!Card::HasSignature(signature.data()))
        return fail(Format("No snapshot store at card sector %lld (no $AA55 signature): nothing was written there",
                           static_cast<long long>(base)));
    if (!firstRead)
        return Outcome::Failed;
    // A number already stored is not written again, so that a run on a
    // write-protected card that changes nothing succeeds.
    if (ReadLe16(first.data()) == next)
        return Outcome::Done;
    WriteLe16(first.data(), static_cast<uint16_t>(next));
    if (!WriteCardSector(session, base, first.data()).ok())
        return Outcome::Failed;
    if (!FlushCardSectors(session, base, 1).ok())
        return fail(Format("The next snapshot slot did not reach card sector %lld: the system reported an I/O "
                           "error when it was flushed to the card",
                           static_cast<long long>(base)));
    if (!readBack)
        return Outcome::Done;
    const SectorReadBack back = CheckWrittenSector(session, base, first.data(), kNoDeadline);
    return back == SectorReadBack::Same ? Outcome::Done : fail(ReadBackText(back, base));
}

const char* const kSlotRangeMessage = "Slots are numbered 0 to 8191.";
