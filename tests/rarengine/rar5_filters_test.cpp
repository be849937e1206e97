// SPDX-License-Identifier: GPL-3.0-or-later
// The RAR 5 output filters on known bytes, and against the forward transforms
// a compressor applies.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Rar5Filters.h"
#include "rar5_filter_encoders.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace rarengine::rar5;

struct AddressCase {
    const char* what;
    Bytes stored;
    std::uint64_t fileOffset;
    Bytes expected;
};

TEST(Rar5Filters, E8RestoresRelativeCallTargets)
{
    const std::vector<AddressCase> cases = {
        {"absolute target inside the image", {0x90, 0xE8, 0x10, 0, 0, 0, 0x90, 0x90}, 0,
            {0x90, 0xE8, 0x0E, 0, 0, 0, 0x90, 0x90}},
        {"offset of the range within the entry counts", {0x90, 0xE8, 0x10, 0, 0, 0, 0x90, 0x90}, 0x1000,
            {0x90, 0xE8, 0x0E, 0xF0, 0xFF, 0xFF, 0x90, 0x90}},
        {"offsets wrap at the 16 MiB image size", {0x90, 0xE8, 0x10, 0, 0, 0, 0x90, 0x90}, 0x1000000,
            {0x90, 0xE8, 0x0E, 0, 0, 0, 0x90, 0x90}},
        {"negative value shifted by the image size", {0xE8, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}, 0,
            {0xE8, 0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0}},
        {"negative value beyond the offset left alone", {0xE8, 0x00, 0x00, 0x00, 0x80, 0, 0, 0}, 0,
            {0xE8, 0x00, 0x00, 0x00, 0x80, 0, 0, 0}},
        {"value past the image left alone", {0xE8, 0x00, 0x00, 0x00, 0x01, 0, 0, 0}, 0,
            {0xE8, 0x00, 0x00, 0x00, 0x01, 0, 0, 0}},
        {"E9 is not a call", {0xE9, 0x10, 0, 0, 0, 0, 0, 0}, 0, {0xE9, 0x10, 0, 0, 0, 0, 0, 0}},
        {"opcode in the last four bytes is not examined", {0, 0, 0, 0, 0xE8, 0x10, 0, 0}, 0,
            {0, 0, 0, 0, 0xE8, 0x10, 0, 0}},
        {"the four address bytes are skipped", {0xE8, 0xE8, 0x10, 0, 0, 0, 0, 0, 0}, 0,
            {0xE8, 0xE7, 0x10, 0, 0, 0, 0, 0, 0}},
        {"too short to hold an address", {0xE8, 0x10, 0, 0}, 0, {0xE8, 0x10, 0, 0}},
    };
    for (const auto& c : cases) {
        Bytes data = c.stored;
        UndoE8E9(data.data(), data.size(), c.fileOffset, false);
        EXPECT_EQ(data, c.expected) << c.what;
    }
}

TEST(Rar5Filters, E8E9AlsoRestoresJumpTargets)
{
    Bytes data = {0xE9, 0x10, 0, 0, 0, 0xE8, 0x20, 0, 0, 0, 0, 0, 0, 0};
    UndoE8E9(data.data(), data.size(), 0, true);
    EXPECT_EQ(data, (Bytes{0xE9, 0x0F, 0, 0, 0, 0xE8, 0x1A, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Rar5Filters, ArmRestoresBranchOffsets)
{
    const std::vector<AddressCase> cases = {
        {"word offset minus the instruction's word position", {0x00, 0x01, 0x00, 0xEB}, 8, {0xFE, 0x00, 0x00, 0xEB}},
        {"wraps within 24 bits", {0x00, 0x00, 0x00, 0xEB}, 4, {0xFF, 0xFF, 0xFF, 0xEB}},
        {"other instructions untouched", {0x01, 0x02, 0x03, 0x04}, 0, {0x01, 0x02, 0x03, 0x04}},
        {"only aligned words are instructions", {0x00, 0x01, 0xEB, 0x00, 0x00}, 0, {0x00, 0x01, 0xEB, 0x00, 0x00}},
        {"a partial last word is left alone", {0, 0, 0, 0, 0x00, 0x01, 0xEB}, 0, {0, 0, 0, 0, 0x00, 0x01, 0xEB}},
    };
    for (const auto& c : cases) {
        Bytes data = c.stored;
        UndoArm(data.data(), data.size(), c.fileOffset);
        EXPECT_EQ(data, c.expected) << c.what;
    }
}

TEST(Rar5Filters, DeltaInterleavesChannelsOfRunningDifferences)
{
    struct Case {
        const char* what;
        Bytes stored;
        unsigned channels;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"one channel", {0xFF, 0xFF, 0xFE}, 1, {1, 2, 4}},
        {"two channels, odd length", {0xFF, 0xFF, 0xFF, 0xFE, 0xFE}, 2, {1, 2, 2, 4, 3}},
        {"more channels than bytes", {0xFF, 0xFE}, 4, {1, 2}},
        {"empty", {}, 3, {}},
    };
    for (const auto& c : cases) {
        Bytes out(c.stored.size(), 0xAA);
        UndoDelta(c.stored.data(), out.data(), c.stored.size(), c.channels);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

// Random code-like data with many opcodes, undone after the compressor's transform.
TEST(Rar5Filters, UndoInvertsTheForwardTransforms)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 200; ++round) {
        const std::size_t size = rng() % 3000;
        Bytes original(size);
        for (auto& b : original) {
            const unsigned r = rng() % 8;
            b = r == 0 ? 0xE8 : r == 1 ? 0xE9 : r == 2 ? 0xEB : static_cast<std::uint8_t>(rng());
        }
        const std::uint64_t offsets[] = {0, rng() % 0x1000000, 0xFFFFFF, 0x1000000 - (rng() % 64),
            (std::uint64_t{1} << 32) + rng()};
        const std::uint64_t fileOffset = offsets[round % 5];

        for (bool withE9 : {false, true}) {
            Bytes data = rar5test::ForwardE8E9(original, fileOffset, withE9);
            UndoE8E9(data.data(), data.size(), fileOffset, withE9);
            ASSERT_EQ(data, original) << "E8E9=" << withE9 << " offset " << fileOffset << " size " << size;
        }
        Bytes arm = rar5test::ForwardArm(original, fileOffset);
        UndoArm(arm.data(), arm.size(), fileOffset);
        ASSERT_EQ(arm, original) << "ARM offset " << fileOffset;

        const unsigned channels = 1 + rng() % 32;
        const Bytes stored = rar5test::ForwardDelta(original, channels);
        Bytes out(size);
        UndoDelta(stored.data(), out.data(), size, channels);
        ASSERT_EQ(out, original) << "delta channels " << channels;
    }
}

}  // namespace
