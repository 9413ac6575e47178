// The emulated 9x service layer on its own: the register block layout, handles, and requests
// whose packets or addresses are wrong (they fail, never read or write outside a buffer).
#include "platform/win9x/Win9xMachine.h"
#include "util/ByteView.h"

#include <gtest/gtest.h>

namespace tarvik::platform::win9x {
namespace {

TEST(DiocRegisters, SevenLittleEndianRegistersInTheirOrder) {
    DiocRegisters r;
    r.ebx = 0x11111111;
    r.edx = 0x22222222;
    r.ecx = 0x33333333;
    r.eax = 0x44332211;
    r.edi = 0x55555555;
    r.esi = 0x66666666;
    r.flags = 1;
    const auto bytes = r.bytes();
    ASSERT_EQ(bytes.size(), 28u);
    const ByteView v(bytes);
    EXPECT_EQ(v.u32or0(0), 0x11111111u);
    EXPECT_EQ(v.u32or0(4), 0x22222222u);
    EXPECT_EQ(v.u32or0(8), 0x33333333u);
    EXPECT_EQ(bytes[12], 0x11);  // AL
    EXPECT_EQ(bytes[13], 0x22);  // AH
    EXPECT_EQ(v.u32or0(20), 0x66666666u);
    EXPECT_EQ(v.u32or0(24), 1u);
    const DiocRegisters back = DiocRegisters::fromBytes(bytes);
    EXPECT_EQ(back.eax, r.eax);
    EXPECT_TRUE(back.carry());
    EXPECT_EQ(DiocRegisters::fromBytes(std::span(bytes).first(10)).ecx, 0u);  // short: zeros
}

struct Machine : ::testing::Test {
    Win9xMachine machine;
    std::vector<std::uint8_t> disk = std::vector<std::uint8_t>(64 * 512, 0x5A);
    Machine() {
        machine.biosDrives[0x80] = {std::make_shared<MemorySource>(disk), 1, 2, 32, false};
        DosDrive c;
        c.source = std::make_shared<MemorySource>(disk);
        machine.dosDrives[3] = c;
    }
    static std::array<std::uint8_t, 11> ext13(std::uint8_t drive, std::uint32_t lba, std::uint8_t count, std::uint32_t address) {
        std::array<std::uint8_t, 11> p{};
        p[0] = drive;
        putLE(p, 1, lba, 4);
        p[5] = count;
        putLE(p, 6, address, 4);
        return p;
    }
};

TEST_F(Machine, HandlesOpenOnlyTheKnownDevices) {
    EXPECT_EQ(machine.createFile(R"(\\.\nothing.vxd)"), kInvalidHandle);
    EXPECT_EQ(machine.lastError(), kErrorFileNotFound);
    const Handle h = machine.createFile(R"(\\.\VWIN32)");
    EXPECT_NE(h, kInvalidHandle);
    machine.closeHandle(h);
    EXPECT_FALSE(machine.deviceIoControl(h, kVwin32DosInt13, {}, {}));
    EXPECT_EQ(machine.lastError(), kErrorInvalidHandle);
    EXPECT_EQ(machine.openHandleCount(), 0);
}

TEST_F(Machine, BadPacketsAndAddressesFail) {
    const Handle driver = machine.createFile(R"(\\.\INT13EXT.VXD)");
    std::array<std::uint8_t, 512> sector{};
    const MappedBuffer mapped(machine, sector);
    std::array<std::uint8_t, 100> small{};
    const MappedBuffer smallMapped(machine, std::span(small));

    EXPECT_TRUE(machine.deviceIoControl(driver, kInt13ExtRead, ext13(0x80, 1, 1, mapped.address()), {}));
    EXPECT_EQ(sector[0], 0x5A);
    const std::vector<std::uint8_t> shortPacket(10);
    EXPECT_FALSE(machine.deviceIoControl(driver, kInt13ExtRead, shortPacket, {}));
    EXPECT_FALSE(machine.deviceIoControl(driver, kInt13ExtRead, ext13(0x80, 1, 1, 0x1234), {}));  // unmapped
    EXPECT_FALSE(machine.deviceIoControl(driver, kInt13ExtRead, ext13(0x80, 1, 1, smallMapped.address()), {}));
    EXPECT_FALSE(machine.deviceIoControl(driver, kInt13ExtRead, ext13(0x80, 1, 1, mapped.address() + 8), {}));
    EXPECT_FALSE(machine.deviceIoControl(driver, kInt13ExtRead, ext13(0x80, 64, 1, mapped.address()), {}));  // past the end
    EXPECT_EQ(machine.lastError(), kErrorCrc);
    EXPECT_FALSE(machine.deviceIoControl(driver, kInt13ExtRead, ext13(0x81, 0, 1, mapped.address()), {}));
    EXPECT_FALSE(machine.deviceIoControl(driver, kInt13ExtRead, ext13(0x80, 0, 2, mapped.address()), {}));
    EXPECT_FALSE(machine.deviceIoControl(driver, 99, ext13(0x80, 0, 1, mapped.address()), {}));

    // A DISKIO packet whose count overruns the buffer it names.
    const Handle vwin32 = machine.createFile(R"(\\.\vwin32)");
    std::array<std::uint8_t, 10> packet{};
    putLE(packet, 0, 0, 4);
    putLE(packet, 4, 2, 2);  // two sectors into a 512-byte buffer
    putLE(packet, 6, mapped.address(), 4);
    const MappedBuffer packetMapped(machine, packet);
    DiocRegisters r;
    r.eax = 2;  // C:
    r.ebx = packetMapped.address();
    r.ecx = 0xFFFF;
    auto bytes = r.bytes();
    ASSERT_TRUE(machine.deviceIoControl(vwin32, kVwin32DosInt25, bytes, bytes));
    EXPECT_TRUE(DiocRegisters::fromBytes(bytes).carry());
    std::vector<std::uint8_t> shortRegisters(20);
    EXPECT_FALSE(machine.deviceIoControl(vwin32, kVwin32DosInt25, shortRegisters, shortRegisters));
}

TEST_F(Machine, DeletingTheDriverNameUnloadsIt) {
    EXPECT_FALSE(machine.int13ExtLoaded());
    const Handle driver = machine.createFile(R"(\\.\INT13EXT.VXD)");
    EXPECT_TRUE(machine.int13ExtLoaded());
    EXPECT_TRUE(machine.deleteFile(R"(\\.\INT13EXT)"));
    std::array<std::uint8_t, 512> sector{};
    const MappedBuffer mapped(machine, sector);
    EXPECT_FALSE(machine.deviceIoControl(driver, kInt13ExtRead, ext13(0x80, 0, 1, mapped.address()), {}));
    EXPECT_FALSE(machine.deleteFile(R"(\\.\INT13EXT)"));
}

}  // namespace
}  // namespace tarvik::platform::win9x
