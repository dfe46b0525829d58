// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Bench.h"
#include "link/commands/LinkHandlers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

CTempDir::CTempDir()
{
    // Saved before the directory changes, since the destructor has to return there. The working
    // directory belongs to the whole process, so nested objects must be destroyed in reverse
    // order.
    m_previous = fs::current_path().string();
    // mkdtemp writes the final name over the X characters, which is why this is a writable array.
    char pattern[] = "/tmp/tarvic-test-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("no temporary directory");
    m_path = pattern;
    fs::current_path(m_path);
}

CTempDir::~CTempDir()
{
    // The error_code overloads report failures without throwing, which a destructor must not do.
    // The process leaves the directory before it is removed.
    std::error_code ec;
    fs::current_path(m_previous, ec);
    fs::remove_all(m_path, ec);
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // can't be opened yields empty Bytes.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

CBench::CBench(uint8_t hardwareType, bool startBoard) : m_hardwareType(hardwareType)
{
    // The callback holds this, so the bench must stay at its address while the clock can call it.
    clock.SetPeerBusy([this] { return board.Busy(); });
    session.SetClocks(clock, SystemWallClock());
    if (startBoard)
        fs::create_symlink(board.SlavePath(), dir.File("COM1"));
    WriteFileBytes(dir.File("Tarvic.cfg"), B({1, 0, 0, 0, hardwareType}));
}

CBench::~CBench()
{
    // Runs before the members are destroyed, so the port closes while they still exist.
    session.Link().port.Close();
}

void CBench::Start()
{
    // Without a link of its own COM1 would lead to this machine's /dev/ttyS0;
    // a plain file there keeps the test off it (it opens as no terminal).
    std::error_code ec;
    // symlink_status looks at the link itself, so a COM1 link counts as present even when its
    // target doesn't exist.
    if (!fs::exists(fs::symlink_status(dir.File("COM1"), ec)))
        WriteFileBytes(dir.File("COM1"), {});
    board.Start();
    session.OnInitDialog();
    // Filled after OnInitDialog, so a test starts from known buffer contents.
    std::fill(session.Transfer().buffer.begin(), session.Transfer().buffer.end(), kFill);
    ui.Clear();
}

void CBench::SetTransfer(int address, int length, int offset)
{
    session.Controls().zxAddress = std::to_string(address);
    session.Controls().length = std::to_string(length);
    session.Controls().bufferAddress = std::to_string(offset);
    ReadTransferFields(session);
}

Bytes CBench::Buffer(int offset, int length) const
{
    // Returns a copy; offset + length must stay within the buffer, as nothing checks it here.
    return Bytes(session.Transfer().buffer.begin() + offset, session.Transfer().buffer.begin() + offset + length);
}

Bytes CBench::LoginSequence() const
{
    return Bytes(session.Config().settings.loginSequence.begin(), session.Config().settings.loginSequence.end());
}
