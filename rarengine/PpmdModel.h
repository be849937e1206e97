// SPDX-License-Identifier: GPL-3.0-or-later
// PPMd variant H: the context-mixing text model RAR 2.9/3.x uses for its "PPM"
// blocks. The model and its sub-allocator must behave bit for bit like the
// encoder's, including when the model memory runs out (the model then restarts),
// so unit sizes, free-list handling and the restart points follow the variant H
// definition exactly. All model links are 32-bit offsets into one heap, so the
// behaviour does not depend on the host's pointer size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rarengine {

// The arithmetic decoder the model draws its symbols from; RAR and other
// containers pair the same model with different range coders.
class PpmdRangeDecoder {
public:
    virtual ~PpmdRangeDecoder() = default;
    // The count within [0, total) the coded value falls in (may be >= total on damaged data).
    virtual std::uint32_t GetThreshold(std::uint32_t total) = 0;
    // Consumes the interval [start, start + size) of the last total.
    virtual void Decode(std::uint32_t start, std::uint32_t size) = 0;
    // A binary decision with probability size0 / 2^14 for 0.
    virtual std::uint32_t DecodeBit(std::uint32_t size0) = 0;
};

class PpmdModel {
public:
    static constexpr unsigned kMinOrder = 2;
    static constexpr unsigned kMaxOrder = 64;
    static constexpr std::uint32_t kMaxMemory = 0xFFFFFFFFu - 12 * 3;

    PpmdModel();
    ~PpmdModel();
    PpmdModel(const PpmdModel&) = delete;
    PpmdModel& operator=(const PpmdModel&) = delete;

    // Reserves the model memory (reused when the size is unchanged). False when it
    // cannot be had or the size is out of range.
    bool Allocate(std::uint32_t memorySize);
    bool IsAllocated() const { return m_base != nullptr; }
    void Release();

    // Starts a fresh model of the given order (kMinOrder..kMaxOrder).
    void Init(unsigned maxOrder);

    // The next byte (0..255); -1 when the escape went past the order-(-1) context
    // (no symbol: an end mark in some containers, damage in RAR); -2 for a coded
    // value outside every interval (damaged data).
    int DecodeSymbol(PpmdRangeDecoder& rc);

private:
    // Tests encode through this same model to build PPMd blocks.
    friend class PpmdTestEncoder;

    // The heap holds these records laid over the same 12-byte units; they are read
    // through these types, so they must be allowed to alias each other.
    struct __attribute__((may_alias)) State {
        std::uint8_t symbol;
        std::uint8_t freq;
        std::uint16_t successorLow;
        std::uint16_t successorHigh;
    };
    struct __attribute__((may_alias)) Context {
        std::uint16_t numStats;
        std::uint16_t summFreq;
        std::uint32_t stats;
        std::uint32_t suffix;
    };
    struct __attribute__((may_alias)) Node {
        std::uint16_t stamp;  // 0 marks a free block while gluing (a used unit never starts with 0)
        std::uint16_t nu;
        std::uint32_t next;
        std::uint32_t prev;
    };
    struct See {
        std::uint16_t summ;
        std::uint8_t shift;
        std::uint8_t count;
    };

    static constexpr unsigned kNumIndexes = 38;
    static constexpr std::uint32_t kUnitSize = 12;

    std::uint8_t* Ptr(std::uint32_t offset) const { return m_base + offset; }
    std::uint32_t Offset(const void* p) const
    {
        return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - m_base);
    }
    Context* Ctx(std::uint32_t offset) const;
    State* Stats(const Context* c) const;
    static State* OneState(Context* c);
    Context* Suffix(const Context* c) const;
    static std::uint32_t Successor(const State* s);
    static void SetSuccessor(State* s, std::uint32_t v);

    // Sub-allocator.
    std::uint32_t I2U(unsigned indx) const { return m_indx2Units[indx]; }
    unsigned U2I(std::uint32_t nu) const { return m_units2Indx[nu - 1]; }
    static std::uint32_t U2B(std::uint32_t nu) { return nu * kUnitSize; }
    void InsertNode(void* node, unsigned indx);
    void* RemoveNode(unsigned indx);
    void SplitBlock(void* ptr, unsigned oldIndx, unsigned newIndx);
    void GlueFreeBlocks();
    void* AllocUnitsRare(unsigned indx);
    void* AllocUnits(unsigned indx);
    void* ShrinkUnits(void* oldPtr, unsigned oldNU, unsigned newNU);

    // Model.
    void RestartModel();
    Context* CreateSuccessors(bool skip);
    void UpdateModel();
    void Rescale();
    See* MakeEscFreq(unsigned numMasked, std::uint32_t* escFreq);
    void NextContext();
    void Update1();
    void Update1_0();
    void UpdateBin();
    void Update2();
    std::uint16_t* BinSumm();

    std::unique_ptr<std::uint8_t[]> m_heap;
    std::uint8_t* m_base = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_alignOffset = 0;
    std::uint32_t m_glueCount = 0;
    std::uint8_t* m_loUnit = nullptr;
    std::uint8_t* m_hiUnit = nullptr;
    std::uint8_t* m_text = nullptr;
    std::uint8_t* m_unitsStart = nullptr;
    std::uint32_t m_freeList[kNumIndexes] = {};

    Context* m_minContext = nullptr;
    Context* m_maxContext = nullptr;
    State* m_foundState = nullptr;
    unsigned m_orderFall = 0;
    unsigned m_initEsc = 0;
    unsigned m_prevSuccess = 0;
    unsigned m_maxOrder = 0;
    unsigned m_hiBitsFlag = 0;
    std::int32_t m_runLength = 0;
    std::int32_t m_initRL = 0;

    std::uint8_t m_indx2Units[kNumIndexes] = {};
    std::uint8_t m_units2Indx[128] = {};
    std::uint8_t m_ns2Indx[256] = {};
    std::uint8_t m_ns2BSIndx[256] = {};
    std::uint8_t m_hb2Flag[256] = {};
    See m_dummySee{};
    See m_see[25][16] = {};
    std::uint16_t m_binSumm[128][64] = {};
};

}  // namespace rarengine
