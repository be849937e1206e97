// SPDX-License-Identifier: GPL-3.0-or-later
// PPMd variant I, revision 1: the context model of ZIP method 98, with its
// range decoder. The decoder reproduces the encoder's model exactly, memory
// manager included: when the model memory runs out both sides restart the
// model or cut it down at the same symbol, so unit sizes, free lists and every
// frequency rule must match bit for bit. Model links are 32-bit offsets into
// one heap, so nothing depends on the host's pointer size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zipdetail {

// The carry-less range decoder the model draws from. It reads only from the
// span it is given; running out there is reported, not waited for.
class PpmdRangeDecoder {
public:
    void SetInput(const std::uint8_t* next, const std::uint8_t* end)
    {
        m_next = next;
        m_end = end;
    }
    const std::uint8_t* Next() const { return m_next; }

    // Loads the first four bytes; false when they are not there.
    bool Start();
    // The count the coded value falls on within [0, total); total or more on
    // damaged data.
    std::uint32_t Count(std::uint32_t total);
    // Takes the interval [start, start + size) of the last total; false when
    // the input ran out on the way (the decoder is then to be rolled back).
    bool Take(std::uint32_t start, std::uint32_t size);

    struct Position {
        std::uint32_t low, range, code;
        const std::uint8_t* next;
    };
    Position Save() const { return {m_low, m_range, m_code, m_next}; }
    void Restore(const Position& p)
    {
        m_low = p.low;
        m_range = p.range;
        m_code = p.code;
        m_next = p.next;
    }

private:
    std::uint32_t m_low = 0;
    std::uint32_t m_range = 0xFFFFFFFF;
    std::uint32_t m_code = 0;
    const std::uint8_t* m_next = nullptr;
    const std::uint8_t* m_end = nullptr;
};

class PpmdVariantI {
public:
    static constexpr unsigned MIN_ORDER = 2;
    static constexpr unsigned MAX_ORDER = 16;  // what the ZIP header can express
    static constexpr std::uint32_t MIN_MEMORY = 1u << 16;
    static constexpr std::uint32_t MAX_MEMORY = 0xFFFFFFFFu - 64;

    // What happens when the model memory is full.
    enum class Restore { Restart, CutOff };

    // DecodeSymbol's answers besides a byte.
    static constexpr int END_MARK = -1;  // the encoder's end of data
    static constexpr int DAMAGED = -2;  // a value no interval holds
    static constexpr int NEED_INPUT = -3;  // the input ran out; nothing was changed

    PpmdVariantI();
    ~PpmdVariantI();
    PpmdVariantI(const PpmdVariantI&) = delete;
    PpmdVariantI& operator=(const PpmdVariantI&) = delete;

    // Takes the model memory in one allocation; false when it cannot be had.
    bool Allocate(std::uint32_t size);
    // A fresh model of order MIN_ORDER..MAX_ORDER.
    void Init(unsigned maxOrder, Restore restore);
    // The next byte, or one of the answers above. On NEED_INPUT the model and
    // the range decoder are as they were before the call.
    int DecodeSymbol(PpmdRangeDecoder& rc);

private:
    struct State;
    struct Context;
    struct FreeBlock;
    struct See {
        std::uint16_t summ;
        std::uint8_t shift;
        std::uint8_t count;
    };

    static constexpr unsigned INDEX_COUNT = 38;
    static constexpr unsigned MAX_UNDO = 2 * (MAX_ORDER + 2);

    // Heap addressing.
    std::uint8_t* Ptr(std::uint32_t ref) const { return m_base + ref; }
    std::uint32_t Ref(const void* p) const
    {
        return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - m_base);
    }
    Context* Ctx(std::uint32_t ref) const;
    State* Stats(const Context* c) const;
    Context* Suffix(const Context* c) const;
    static State* OneState(Context* c);
    static std::uint32_t Successor(const State* s);
    static void SetSuccessor(State* s, std::uint32_t ref);
    State* Find(Context* c, std::uint8_t symbol);

    // Sub-allocator.
    std::uint32_t I2U(unsigned index) const { return m_indexUnits[index]; }
    unsigned U2I(std::uint32_t units) const { return m_unitsIndex[units - 1]; }
    void InsertNode(void* block, unsigned index);
    void* RemoveNode(unsigned index);
    void SplitBlock(void* block, unsigned oldIndex, unsigned newIndex);
    void GlueFreeBlocks();
    void* AllocUnitsRare(unsigned index);
    void* AllocUnits(unsigned index);
    Context* AllocContext();
    void* ShrinkUnits(void* block, unsigned oldUnits, unsigned newUnits);
    void SpecialFreeUnit(void* block);
    void ExpandTextArea();
    std::uint32_t UsedMemory() const;

    // Model.
    void RestartModel();
    Context* CreateSuccessors(bool skip, State* suffixState, Context* c);
    Context* ReduceOrder(State* suffixState, Context* c);
    void UpdateModel();
    void RestoreModel(Context* failedAt);
    void Refresh(Context* c, unsigned oldUnits, unsigned scale);
    std::uint32_t CutOff(Context* c, unsigned order);
    void Rescale();
    void NextContext();
    void Update1();
    void Update1First();
    void Update2();
    void UpdateBinary();
    std::uint16_t* BinaryProbability();
    See* EscapeSee(unsigned numMasked, std::uint32_t* escFreq);
    int DecodeOnce(PpmdRangeDecoder& rc);
    void NoteSee(See* see);

    std::unique_ptr<std::uint8_t[]> m_heap;
    std::uint8_t* m_base = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_alignOffset = 0;
    std::uint8_t* m_heapEnd = nullptr;
    std::uint8_t* m_text = nullptr;
    std::uint8_t* m_unitsStart = nullptr;
    std::uint8_t* m_loUnit = nullptr;
    std::uint8_t* m_hiUnit = nullptr;
    std::uint32_t m_glueCount = 0;
    std::uint32_t m_freeList[INDEX_COUNT] = {};
    std::uint32_t m_freeCount[INDEX_COUNT] = {};

    Context* m_minContext = nullptr;
    Context* m_maxContext = nullptr;
    State* m_foundState = nullptr;
    unsigned m_orderFall = 0;
    unsigned m_initEsc = 0;
    unsigned m_prevSuccess = 0;
    unsigned m_maxOrder = 0;
    Restore m_restore = Restore::Restart;
    std::int32_t m_runLength = 0;
    std::int32_t m_initRunLength = 0;
    bool m_broken = false;  // an inconsistency a valid stream never causes

    std::uint8_t m_indexUnits[INDEX_COUNT] = {};
    std::uint8_t m_unitsIndex[128] = {};
    std::uint8_t m_ns2Index[260] = {};
    std::uint8_t m_ns2BinIndex[256] = {};
    See m_dummySee{};
    See m_see[24][32] = {};
    std::uint16_t m_binSumm[25][64] = {};

    // What a symbol's decoding changed before it was complete, to put back
    // when the input runs out halfway.
    struct SeeUndo {
        See* at;
        See was;
    };
    SeeUndo m_seeUndo[MAX_UNDO] = {};
    unsigned m_seeUndoCount = 0;
    std::uint16_t* m_probUndoAt = nullptr;
    std::uint16_t m_probUndoWas = 0;
};

}  // namespace zipdetail
