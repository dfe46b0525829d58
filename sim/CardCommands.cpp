// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's card commands: 'Z' reads one sector, 'X' writes one, with the
// card faults a reliability test asks for. The sector each carries is a block
// with a sum, so the line's block faults (bad-sum, hangup) reach them too.

#include "base/TextUtil.h"
#include "link/MonitorProtocol.h"
#include "sim/Monitor.h"

namespace {
constexpr size_t kAddressBytes = 3;
constexpr size_t kWriteBytes = CCard::kSectorSize + kAddressBytes + 2;   // data, address, sum

long SectorNumber(const uint8_t* address)
{
    return long(address[0]) << 16 | long(address[1]) << 8 | address[2];
}
}  // namespace

void CMonitor::CardRead(uint8_t letter)
{
    if (!m_setup.card) {
        AnswerUnknown(letter);
        return;
    }
    Reply(Monitor::kAck);
    Expect(kAddressBytes, &CMonitor::OnCardReadAddress);
}

// A sector the card cannot give (past its end, in a bad band, or a fault)
// is answered with a lone '#'.
void CMonitor::OnCardReadAddress(const Bytes& args)
{
    const long sector = SectorNumber(args.data());
    ++m_cardReads;
    Bytes reply(1 + CCard::kSectorSize + 2);
    const bool fault = m_faults.CardFail(m_cardReads) || m_faults.CardBadSector(sector);
    if (fault || !m_setup.card->Read(sector, reply.data() + 1)) {
        m_trace.Note(Format("%scard read %ld: sector %ld answered '#'", fault ? "fault: " : "", m_cardReads,
                            sector));
        Reply(Monitor::kResyncFirst);
        return;
    }
    reply[0] = Monitor::kAck;
    uint16_t sum = BlockSum(reply.data() + 1, CCard::kSectorSize);
    if (m_faults.CardBadSum(m_cardReads)) {
        sum ^= 0x5A5A;
        m_trace.Note(Format("fault: checksum of card read %ld corrupted", m_cardReads));
    }
    reply[1 + CCard::kSectorSize] = static_cast<uint8_t>(sum);
    reply[2 + CCard::kSectorSize] = static_cast<uint8_t>(sum >> 8);
    ReplyBlock(std::move(reply), 1 + CCard::kSectorSize);
}

void CMonitor::CardWrite(uint8_t letter)
{
    if (!m_setup.card) {
        AnswerUnknown(letter);
        return;
    }
    Reply(Monitor::kAck);
    ExpectBlock(kWriteBytes, &CMonitor::OnCardWriteData);
}

// The sum covers the data and the three address bytes.
void CMonitor::OnCardWriteData(const Bytes& args)
{
    const uint8_t* address = args.data() + CCard::kSectorSize;
    const long sector = SectorNumber(address);
    ++m_cardWrites;
    const uint16_t sum = BlockSum(args.data(), CCard::kSectorSize + kAddressBytes);
    if (!BlockSumGood(args, CCard::kSectorSize + kAddressBytes, sum)) {
        m_trace.Note(Format("card write %ld: sum wrong, sector %ld not written", m_cardWrites, sector));
        Reply(Monitor::kResyncFirst);
        return;
    }
    if (m_faults.CardLie(m_cardWrites)) {
        m_trace.Note(Format("fault: card write %ld acknowledged, sector %ld not stored", m_cardWrites, sector));
        Reply(Monitor::kAck);
        return;
    }
    const bool fault = m_faults.CardBadSector(sector);
    if (fault || !m_setup.card->Write(sector, args.data())) {
        m_trace.Note(Format("%scard write %ld: sector %ld cannot be written", fault ? "fault: " : "", m_cardWrites,
                            sector));
        Reply(Monitor::kResyncFirst);
        return;
    }
    Reply(Monitor::kAck);
}
