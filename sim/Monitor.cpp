// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Monitor.h"

#include "base/HardwareType.h"
#include "base/TextUtil.h"
#include "link/MonitorProtocol.h"

namespace {
using namespace std::chrono_literals;

// A PC that gave up half-way pauses 500 ms before it resynchronises with
// 0x00 fillers: by then the half-done exchange must be dropped, or the
// fillers would be read as its data. The 300 ms are the line's silence: the
// caller tells of bytes waiting (Heard) and of time the simulator itself was
// held up (NotListening), so that a simulator that ran late does not drop a
// command whose bytes are there.
constexpr auto kAbandonAfter = 300ms;

constexpr uint8_t kLogOutLast = Monitor::kLogOutBase + 2;
constexpr uint8_t kBlockLead = Monitor::kAck;    // the PC skips both
constexpr uint8_t kBlockTrail = Monitor::kAck;
constexpr uint8_t kBadSum = Monitor::kResyncFirst;

uint16_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// The header carries the low 16 bits of the length: 0 stands for 65,536.
long HeaderLength(const Bytes& header)
{
    const long n = Le16(header.data() + 3);
    return n == 0 ? 65536 : n;
}

void PutLe16(Bytes& out, uint16_t value)
{
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
}
}

// Commands known at command level, logged in. A letter not listed here is
// answered '?'; later commands (card, banks, clock) only add rows.
const CMonitor::CCommand CMonitor::kCommands[] = {
    {Monitor::kLogIn, &CMonitor::AnswerUnknown},     // already logged in
    {Monitor::kFiller, &CMonitor::AnswerUnknown},
    {Monitor::kLogOutBase, &CMonitor::LogOut},
    {Monitor::kLogOutBase + 1, &CMonitor::LogOut},
    {kLogOutLast, &CMonitor::LogOut},
    {Monitor::kReadRegisters, &CMonitor::ReadRegisters},
    {Monitor::kWrite7FFD, &CMonitor::WriteRegister},
    {Monitor::kWrite1FFD, &CMonitor::WriteRegister},
    {Monitor::kWrite24DF, &CMonitor::WriteRegister},
    {Monitor::kWrite34DF, &CMonitor::WriteRegister},
    {Monitor::kWrite54DF64DF, &CMonitor::WriteRegister},
    {Monitor::kSendRam, &CMonitor::SendBlock},
    {Monitor::kSendRom, &CMonitor::SendBlock},
    {Monitor::kSendFlash, &CMonitor::SendBlock},
    {Monitor::kReceiveBlock, &CMonitor::ReceiveBlock},
    {Monitor::kJump, &CMonitor::Jump},
    {Monitor::kGetZ80Registers, &CMonitor::GetZ80Registers},
    {Monitor::kPutZ80Registers, &CMonitor::PutZ80Registers},
    {Monitor::kPutInterruptData, &CMonitor::PutInterruptData},
    {Monitor::kCardRead, &CMonitor::CardRead},
    {Monitor::kCardWrite, &CMonitor::CardWrite},
    {Monitor::kRomBankDump, &CMonitor::RequestBank},
    {Monitor::kRamChipDump, &CMonitor::RequestBank},
    {Monitor::kClockSet, &CMonitor::SetClock},
    {Monitor::kClockGet, &CMonitor::GetClock},
};

CMonitor::CMonitor(CBoard& board, const CMonitorSetup& setup, const CFaults& faults, CTrace& trace)
    : m_board(board), m_setup(setup), m_faults(faults), m_trace(trace),
      m_loader(faults, trace, setup.flashTimes),
      m_rtc(setup.rtcStart ? CRealTimeClock(*setup.rtcStart) : CRealTimeClock()),
      m_lastActivity(Clock::now())
{
}

// ---- exchange machinery ----------------------------------------------------

void CMonitor::Take(uint8_t byte)
{
    if (m_wantHangup)
        return;                              // the line is as good as closed
    m_lastActivity = Clock::now();
    if (m_need == 0) {
        if (m_loggedIn)
            AtCommandLevel(byte);
        else
            WhileLoggedOut(byte);
        return;
    }
    m_args.push_back(byte);
    if (static_cast<long>(m_args.size()) == m_hangupAt) {
        m_trace.Note(Format("fault: hang-up after %zu bytes of block %ld", m_args.size(), m_blocks));
        m_wantHangup = true;
        m_hangupAtOnce = true;
        Abandon();
        return;
    }
    if (m_args.size() < m_need)
        return;
    const Step next = m_next;
    const Bytes args = std::move(m_args);
    Abandon();                               // the step may start the next wait itself
    (this->*next)(args);
}

bool CMonitor::IsSecret(uint8_t) const
{
    // The loader's introducer is a setting of the board's firmware too.
    return m_readingLogIn;
}

void CMonitor::AtCommandLevel(uint8_t byte)
{
    if (m_faults.Silent(++m_commands)) {
        m_trace.Note(Format("fault: no answer to command %ld", m_commands));
        return;
    }
    for (const CCommand& command : kCommands)
        if (command.letter == byte) {
            (this->*command.run)(byte);
            return;
        }
    AnswerUnknown(byte);
}

// Out of the monitor the machine runs its program: only 'U' calls the
// monitor, and a filler is told that nobody is logged in.
void CMonitor::WhileLoggedOut(uint8_t byte)
{
    if (m_faults.Silent(++m_commands)) {
        m_trace.Note(Format("fault: no answer to command %ld", m_commands));
        return;
    }
    if (byte == Monitor::kLogIn) {
        Reply(Monitor::kAck);
        m_readingLogIn = true;
        m_loginFirstByte = true;
        Expect(1, &CMonitor::OnFirstAfterLogIn);
    } else if (byte == Monitor::kFiller) {
        Reply(Monitor::kNotLoggedIn);
    }
}

void CMonitor::Expect(size_t count, Step next)
{
    m_need = count;
    m_next = next;
    m_args.clear();
    m_args.reserve(count);
    m_corruptIncoming = false;
}

// A block that comes from the PC: it counts for the bad-sum and hang-up faults.
void CMonitor::ExpectBlock(size_t count, Step next)
{
    ++m_blocks;
    const bool corrupt = m_faults.BadSum(m_blocks);
    const bool hangup = m_faults.Hangup(m_blocks);
    Expect(count, next);
    m_corruptIncoming = corrupt;
    m_hangupAt = hangup ? static_cast<long>(count / 2) : -1;
}

void CMonitor::Abandon()
{
    m_need = 0;
    m_next = nullptr;
    m_args.clear();
    m_readingLogIn = false;
    m_loginFirstByte = false;
    m_hangupAt = -1;
}

void CMonitor::Reply(Bytes bytes)
{
    const CFault* drop = m_faults.DropByte(++m_replies);
    if (drop && !bytes.empty()) {
        const size_t at = drop->byteIndex < 0 ? bytes.size() / 2 : static_cast<size_t>(drop->byteIndex);
        if (at < bytes.size()) {
            bytes.erase(bytes.begin() + at);
            m_trace.Note(Format("fault: byte %zu of reply %ld left out", at, m_replies));
        }
    }
    m_output.insert(m_output.end(), bytes.begin(), bytes.end());
}

// A block the board sends, with its 16-bit sum at `sumAt`.
void CMonitor::ReplyBlock(Bytes reply, size_t sumAt)
{
    ++m_blocks;
    if (m_faults.BadSum(m_blocks)) {
        reply[sumAt] ^= 0xFF;
        m_trace.Note(Format("fault: checksum of block %ld corrupted", m_blocks));
    }
    if (m_faults.Hangup(m_blocks)) {
        reply.resize(reply.size() / 2);
        m_wantHangup = true;
        m_trace.Note(Format("fault: hang-up after %zu bytes of block %ld", reply.size(), m_blocks));
    }
    Reply(std::move(reply));
}

bool CMonitor::BlockSumGood(const Bytes& args, size_t dataLength, uint16_t expected) const
{
    if (m_corruptIncoming) {
        m_trace.Note(Format("fault: block %ld refused as if its sum were wrong", m_blocks));
        return false;
    }
    return Le16(args.data() + dataLength) == expected;
}

void CMonitor::LeaveMonitor(const std::string& why)
{
    m_loggedIn = false;
    m_trace.Note("left the monitor: " + why);
}

std::optional<Clock::time_point> CMonitor::NextDeadline() const
{
    std::optional<Clock::time_point> due = m_loader.NextDeadline();
    if (m_need > 0 && (!due || m_lastActivity + kAbandonAfter < *due))
        due = m_lastActivity + kAbandonAfter;
    const std::optional<double> idle = m_faults.AaAfterSeconds();
    if (m_loggedIn && m_need == 0 && idle) {
        const auto aa = m_lastActivity + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(*idle));
        if (!due || aa < *due)
            due = aa;
    }
    return due;
}

void CMonitor::Tick()
{
    const auto now = Clock::now();
    if (m_need > 0 && now >= m_lastActivity + kAbandonAfter) {
        m_trace.Note(Format("exchange dropped: %zu of %zu bytes came", m_args.size(), m_need));
        Abandon();
    }
    const std::optional<double> idle = m_faults.AaAfterSeconds();
    if (m_loggedIn && m_need == 0 && idle &&
        now - m_lastActivity >= std::chrono::duration<double>(*idle)) {
        m_output.push_back(Monitor::kLeftMonitor);   // unsolicited: no reply count
        LeaveMonitor("idle, sent 0xAA");
    }
}

void CMonitor::LineClosed()
{
    Abandon();
    m_loader.LineClosed();
    m_wantHangup = false;
    m_hangupAtOnce = false;
    m_output.clear();
}

// ---- log-in and log-out -------------------------------------------------------

// After 'U' the monitor awaits its log-in sequence; the FPGA loader shares the
// handshake and is told apart by its introducer byte.
void CMonitor::OnFirstAfterLogIn(const Bytes& args)
{
    const uint8_t first = args[0];
    if (first == m_setup.fpgaIntroducer && first != m_setup.loginSequence[0]) {
        Expect(1, &CMonitor::OnLoaderLetter);
        return;
    }
    m_readingLogIn = true;
    m_args = {first};
    m_need = Monitor::kLoginSequenceLength;
    m_next = &CMonitor::OnLogInRest;
}

void CMonitor::OnLogInRest(const Bytes& args)
{
    if (!std::equal(args.begin(), args.end(), m_setup.loginSequence.begin())) {
        m_trace.Note("wrong log-in sequence");
        Reply(Monitor::kNotLoggedIn);
        return;
    }
    m_loggedIn = true;
    m_trace.Note("logged in");
    Reply(Monitor::kAck);
}

// A letter the loader does not know gets no answer.
void CMonitor::OnLoaderLetter(const Bytes& args)
{
    m_letter = args[0];
    const std::optional<size_t> need = m_loader.ArgumentBytes(m_letter);
    if (!need)
        m_trace.Note(Format("FPGA loader letter %02X not known", m_letter));
    else if (*need == 0)
        m_loader.Run(m_letter, {});
    else if (*need > 2)
        ExpectBlock(*need, &CMonitor::OnLoaderArgs);
    else
        Expect(*need, &CMonitor::OnLoaderArgs);
}

void CMonitor::OnLoaderArgs(const Bytes& args)
{
    m_loader.Run(m_letter, args);
}

void CMonitor::LogOut(uint8_t letter)
{
    m_interruptMode = letter - Monitor::kLogOutBase;
    Reply(Monitor::kAck);
    LeaveMonitor(Format("log-out, interrupt mode %d", m_interruptMode));
}

void CMonitor::AnswerUnknown(uint8_t)
{
    Reply(Monitor::kUnknown);
}

// ---- registers -------------------------------------------------------------

void CMonitor::ReadRegisters(uint8_t)
{
    const CMachineRegs& r = m_board.Regs();
    Bytes reply = {r.r7FFD, r.r24DF, r.r34DF, r.r1FFD, r.r54DF};
    if (RegisterReplyLength(m_board.HardwareType()) == 7)
        reply.push_back(r.r64DF);
    reply.push_back(Monitor::kAck);
    Reply(std::move(reply));
}

void CMonitor::WriteRegister(uint8_t letter)
{
    m_letter = letter;
    Expect(letter == Monitor::kWrite54DF64DF ? 2 : 1, &CMonitor::OnRegisterValue);
}

// The lock guards the board's own registers ($24DF, $54DF, $64DF); the two
// standard paging ports stay writable, and so does $34DF, which holds the
// lock bit itself and is the only way to release it.
bool CMonitor::WriteProtected(uint8_t letter) const
{
    const bool locked = m_board.Regs().r34DF & kNonStandardLock;
    return locked && (letter == Monitor::kWrite24DF || letter == Monitor::kWrite54DF64DF);
}

void CMonitor::OnRegisterValue(const Bytes& args)
{
    if (WriteProtected(m_letter)) {
        Reply(Monitor::kWriteProtected);
        return;
    }
    CMachineRegs& r = m_board.Regs();
    switch (m_letter) {
    case Monitor::kWrite7FFD: r.r7FFD = args[0]; break;
    case Monitor::kWrite1FFD: r.r1FFD = args[0]; break;
    case Monitor::kWrite24DF: r.r24DF = args[0]; break;
    case Monitor::kWrite34DF: r.r34DF = args[0]; break;
    case Monitor::kWrite54DF64DF: r.r54DF = args[0]; r.r64DF = args[1]; break;
    }
    Reply(Monitor::kAck);
}

// ---- memory blocks ---------------------------------------------------------

void CMonitor::SendBlock(uint8_t letter)
{
    m_letter = letter;
    Reply(Monitor::kHeaderPrompt);
    Expect(Monitor::kBlockHeaderLength, &CMonitor::OnSendHeader);
}

void CMonitor::OnSendHeader(const Bytes& args)
{
    m_bank = args[0];
    m_address = Le16(args.data() + 1);
    m_length = HeaderLength(args);
    if (m_letter == Monitor::kSendFlash && !m_setup.flashFitted) {
        Reply(Monitor::kResyncFirst);
        return;
    }
    Reply(Monitor::kAck);
    ExpectBlock(m_length + 2, &CMonitor::OnSendData);
}

// 'R' writes the address space, 'E' the ROM image (and the new ROM starts),
// 'F' flash ROM banks from the header's bank on; its address field is only a
// "more pieces follow" mark on type 0.
void CMonitor::OnSendData(const Bytes& args)
{
    if (!BlockSumGood(args, m_length, BlockSum(args.data(), m_length))) {
        m_trace.Note("block sum wrong, nothing written");
        Reply(kBadSum);
        return;
    }
    for (long i = 0; i < m_length && m_letter != Monitor::kSendFlash; ++i) {
        const uint16_t at = static_cast<uint16_t>(m_address + i);
        if (m_letter == Monitor::kSendRam)
            m_board.Write(at, m_bank, args[i]);
        else
            m_board.WriteRomImage(at, args[i]);
    }
    if (m_letter == Monitor::kSendFlash)
        m_board.WriteFlash(m_bank, args.data(), m_length);
    Reply(Monitor::kAck);
    if (m_letter == Monitor::kSendRom)
        LeaveMonitor("the uploaded ROM runs");
}

void CMonitor::ReceiveBlock(uint8_t letter)
{
    m_letter = letter;
    Reply(Monitor::kHeaderPrompt);
    Expect(Monitor::kBlockHeaderLength, &CMonitor::OnReceiveHeader);
}

void CMonitor::OnReceiveHeader(const Bytes& args)
{
    const uint8_t bank = args[0];
    const uint16_t address = Le16(args.data() + 1);
    const long n = HeaderLength(args);
    Bytes reply;
    reply.reserve(n + 4);
    reply.push_back(kBlockLead);
    for (long i = 0; i < n; ++i)
        reply.push_back(m_board.Read(static_cast<uint16_t>(address + i), bank));
    PutLe16(reply, BlockSum(reply.data() + 1, n));
    reply.push_back(kBlockTrail);
    ReplyBlock(std::move(reply), n + 1);
}

void CMonitor::Jump(uint8_t)
{
    Expect(2, &CMonitor::OnJumpAddress);
}

void CMonitor::OnJumpAddress(const Bytes& args)
{
    LeaveMonitor(Format("jump to $%04X", Le16(args.data())));
}

// ---- snapshots -------------------------------------------------------------

void CMonitor::GetZ80Registers(uint8_t)
{
    const std::array<uint8_t, 18> block = m_board.Z80Block();
    Bytes reply(block.begin(), block.end());
    PutLe16(reply, WordSum(block.data(), Monitor::kSnapRegisterBytes));
    reply.push_back(Monitor::kAck);
    ReplyBlock(std::move(reply), Monitor::kSnapRegisterBytes);
}

void CMonitor::PutZ80Registers(uint8_t)
{
    ExpectBlock(SnapRegisterBlock::kZ80Bytes + 2, &CMonitor::OnZ80Registers);
}

void CMonitor::OnZ80Registers(const Bytes& args)
{
    if (!BlockSumGood(args, SnapRegisterBlock::kZ80Bytes, WordSum(args.data(), SnapRegisterBlock::kZ80Bytes))) {
        m_trace.Note("register sum wrong, nothing stored");
        Reply(kBadSum);
        return;
    }
    m_board.PutZ80Registers(args.data());
    Reply(Monitor::kAck);
}

void CMonitor::PutInterruptData(uint8_t)
{
    Expect(SnapRegisterBlock::kInterruptBytes, &CMonitor::OnInterruptData);
}

void CMonitor::OnInterruptData(const Bytes& args)
{
    m_board.PutInterruptData(args.data());
    Reply(Monitor::kAck);
    LeaveMonitor("the snapshot runs");
}
