// SPDX-License-Identifier: GPL-3.0-or-later
#include "PpmdVariantI.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace zipdetail {

// The heap holds these records laid over the same 12-byte units; they are read
// through these types, so they must be allowed to alias each other.
struct __attribute__((may_alias)) PpmdVariantI::State {
    std::uint8_t symbol;
    std::uint8_t freq;
    std::uint16_t successorLow;
    std::uint16_t successorHigh;
};

// numStats is the number of symbols less one. A context of one symbol keeps
// that state where summFreq and stats would be.
struct __attribute__((may_alias)) PpmdVariantI::Context {
    std::uint8_t numStats;
    std::uint8_t flags;  // 0x04 rescaled, 0x08 a symbol >= 0x40 here, 0x10 reached by one
    std::uint16_t summFreq;
    std::uint32_t stats;
    std::uint32_t suffix;
};

struct __attribute__((may_alias)) PpmdVariantI::FreeBlock {
    std::uint32_t stamp;  // FREE_STAMP while on a free list
    std::uint32_t next;
    std::uint32_t units;
};

namespace {

constexpr std::uint32_t UNIT_SIZE = 12;
constexpr std::uint32_t FREE_STAMP = 0xFFFFFFFF;
constexpr unsigned MAX_FREQ = 124;
constexpr unsigned INT_BITS = 7;
constexpr unsigned PERIOD_BITS = 7;
constexpr unsigned BIN_SCALE = 1u << (INT_BITS + PERIOD_BITS);
// Binary contexts above this order that lead nowhere are dropped when the model is cut.
constexpr unsigned KEEP_BINARY_ORDER = 9;
constexpr std::uint32_t RANGE_TOP = 1u << 24;
constexpr std::uint32_t RANGE_BOTTOM = 1u << 15;

constexpr std::uint8_t EXP_ESCAPE[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr std::uint16_t INIT_BIN_ESC[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

unsigned Mean(unsigned summ)
{
    return (summ + (1u << (PERIOD_BITS - 2))) >> PERIOD_BITS;
}

// Context flag bits from a symbol: 0x08 for one held, 0x10 for the one that led here.
std::uint8_t HeldHighFlag(std::uint8_t symbol)
{
    return symbol >= 0x40 ? 0x08 : 0;
}
std::uint8_t ArrivalHighFlag(std::uint8_t symbol)
{
    return symbol >= 0x40 ? 0x10 : 0;
}

}  // namespace

// ---- range decoder ----

bool PpmdRangeDecoder::Start()
{
    if (m_end - m_next < 4)
        return false;
    m_low = 0;
    m_range = 0xFFFFFFFF;
    m_code = 0;
    for (int i = 0; i < 4; ++i)
        m_code = (m_code << 8) | *m_next++;
    return true;
}

std::uint32_t PpmdRangeDecoder::Count(std::uint32_t total)
{
    m_range /= total;
    // A range this small never comes from a valid stream; the caller sees "too large".
    if (m_range == 0)
        return total;
    return m_code / m_range;
}

bool PpmdRangeDecoder::Take(std::uint32_t start, std::uint32_t size)
{
    m_low += start * m_range;
    m_code -= start * m_range;
    m_range *= size;
    for (;;) {
        if ((m_low ^ (m_low + m_range)) >= RANGE_TOP) {
            if (m_range >= RANGE_BOTTOM)
                return true;
            m_range = (0u - m_low) & (RANGE_BOTTOM - 1);
        }
        if (m_next == m_end)
            return false;
        m_code = (m_code << 8) | *m_next++;
        m_range <<= 8;
        m_low <<= 8;
    }
}

// ---- records ----

PpmdVariantI::Context* PpmdVariantI::Ctx(std::uint32_t ref) const
{
    return reinterpret_cast<Context*>(m_base + ref);
}

PpmdVariantI::State* PpmdVariantI::Stats(const Context* c) const
{
    return reinterpret_cast<State*>(m_base + c->stats);
}

PpmdVariantI::Context* PpmdVariantI::Suffix(const Context* c) const
{
    return Ctx(c->suffix);
}

PpmdVariantI::State* PpmdVariantI::OneState(Context* c)
{
    return reinterpret_cast<State*>(&c->summFreq);
}

std::uint32_t PpmdVariantI::Successor(const State* s)
{
    return static_cast<std::uint32_t>(s->successorLow) | (static_cast<std::uint32_t>(s->successorHigh) << 16);
}

void PpmdVariantI::SetSuccessor(State* s, std::uint32_t ref)
{
    s->successorLow = static_cast<std::uint16_t>(ref);
    s->successorHigh = static_cast<std::uint16_t>(ref >> 16);
}

// The state of `symbol` in a context of several; every caller knows it is there.
PpmdVariantI::State* PpmdVariantI::Find(Context* c, std::uint8_t symbol)
{
    State* s = Stats(c);
    for (unsigned i = 0; i < c->numStats; ++i, ++s) {
        if (s->symbol == symbol)
            return s;
    }
    if (s->symbol != symbol)
        m_broken = true;
    return s;
}

// ---- set-up ----

PpmdVariantI::PpmdVariantI()
{
    // Block sizes in units: 1..4, then 6..12 by 2, 15..24 by 3, 28..128 by 4.
    unsigned k = 0;
    for (unsigned i = 0; i < INDEX_COUNT; ++i) {
        unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
        do {
            m_unitsIndex[k++] = static_cast<std::uint8_t>(i);
        } while (--step != 0);
        m_indexUnits[i] = static_cast<std::uint8_t>(k);
    }

    m_ns2BinIndex[0] = 0;
    m_ns2BinIndex[1] = 2;
    std::fill(m_ns2BinIndex + 2, m_ns2BinIndex + 11, std::uint8_t{4});
    std::fill(m_ns2BinIndex + 11, m_ns2BinIndex + 256, std::uint8_t{6});

    // 0..4 as they are, then each value one time more than the one before.
    unsigned i = 0;
    for (; i < 5; ++i)
        m_ns2Index[i] = static_cast<std::uint8_t>(i);
    for (unsigned value = 5, left = 1; i < sizeof m_ns2Index; ++i) {
        m_ns2Index[i] = static_cast<std::uint8_t>(value);
        if (--left == 0)
            left = ++value - 4;
    }
}

PpmdVariantI::~PpmdVariantI() = default;

bool PpmdVariantI::Allocate(std::uint32_t size)
{
    if (size < MIN_MEMORY || size > MAX_MEMORY)
        return false;
    if (m_heap && m_size == size)
        return true;
    m_heap.reset();
    m_base = nullptr;
    // The offset keeps every unit 4-byte aligned and no record at offset 0, which means "none".
    const std::uint32_t align = 4 - (size & 3);
    try {
        m_heap = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t{align} + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_base = m_heap.get();
    m_alignOffset = align;
    m_size = size;
    m_heapEnd = m_base + align + size;
    return true;
}

void PpmdVariantI::Init(unsigned maxOrder, Restore restore)
{
    m_maxOrder = std::clamp(maxOrder, MIN_ORDER, MAX_ORDER);
    m_restore = restore;
    m_broken = false;
    RestartModel();
    m_dummySee.shift = PERIOD_BITS;
    m_dummySee.summ = 0;
    m_dummySee.count = 64;
}

// ---- sub-allocator ----

void PpmdVariantI::InsertNode(void* block, unsigned index)
{
    auto* node = static_cast<FreeBlock*>(block);
    node->stamp = FREE_STAMP;
    node->next = m_freeList[index];
    node->units = I2U(index);
    m_freeList[index] = Ref(node);
    ++m_freeCount[index];
}

void* PpmdVariantI::RemoveNode(unsigned index)
{
    auto* node = reinterpret_cast<FreeBlock*>(Ptr(m_freeList[index]));
    m_freeList[index] = node->next;
    --m_freeCount[index];
    return node;
}

// Keeps the first newIndex-sized part of a block and frees the rest.
void PpmdVariantI::SplitBlock(void* block, unsigned oldIndex, unsigned newIndex)
{
    const std::uint32_t units = I2U(oldIndex) - I2U(newIndex);
    auto* rest = static_cast<std::uint8_t*>(block) + I2U(newIndex) * UNIT_SIZE;
    unsigned i = U2I(units);
    if (I2U(i) != units) {
        const std::uint32_t k = I2U(--i);
        InsertNode(rest + k * UNIT_SIZE, units - k - 1);
    }
    InsertNode(rest, i);
}

// Joins neighbouring free blocks and sorts the result back into the lists.
// The order of both passes decides which block later allocations get, so it
// is the encoder's: lists from small to large, each from its head.
void PpmdVariantI::GlueFreeBlocks()
{
    m_glueCount = 1u << 13;
    std::fill(std::begin(m_freeCount), std::end(m_freeCount), 0u);
    // Nothing past the low units is free; the top unit is the root context.
    if (m_loUnit != m_hiUnit)
        reinterpret_cast<FreeBlock*>(m_loUnit)->stamp = 0;

    std::uint32_t head = 0;
    std::uint32_t* link = &head;
    for (unsigned i = 0; i < INDEX_COUNT; ++i) {
        std::uint32_t next = m_freeList[i];
        m_freeList[i] = 0;
        while (next != 0) {
            auto* node = reinterpret_cast<FreeBlock*>(Ptr(next));
            next = node->next;
            if (node->units == 0)
                continue;  // already joined to the block before it
            *link = Ref(node);
            link = &node->next;
            for (;;) {
                auto* after = reinterpret_cast<std::uint8_t*>(node) + std::size_t{node->units} * UNIT_SIZE;
                if (after + UNIT_SIZE > m_heapEnd)
                    break;
                auto* following = reinterpret_cast<FreeBlock*>(after);
                if (following->stamp != FREE_STAMP)
                    break;
                node->units += following->units;
                following->units = 0;
            }
        }
    }
    *link = 0;

    while (head != 0) {
        auto* node = reinterpret_cast<FreeBlock*>(Ptr(head));
        head = node->next;
        std::uint32_t units = node->units;
        if (units == 0)
            continue;
        auto* p = reinterpret_cast<std::uint8_t*>(node);
        for (; units > 128; units -= 128, p += 128 * UNIT_SIZE)
            InsertNode(p, INDEX_COUNT - 1);
        unsigned i = U2I(units);
        if (I2U(i) != units) {
            const std::uint32_t k = I2U(--i);
            InsertNode(p + k * UNIT_SIZE, units - k - 1);
        }
        InsertNode(p, i);
    }
}

void* PpmdVariantI::AllocUnitsRare(unsigned index)
{
    if (m_glueCount == 0) {
        GlueFreeBlocks();
        if (m_freeList[index] != 0)
            return RemoveNode(index);
    }
    unsigned i = index;
    do {
        if (++i == INDEX_COUNT) {
            // No larger block either: take it from the top of the text area.
            const std::uint32_t bytes = I2U(index) * UNIT_SIZE;
            --m_glueCount;
            if (static_cast<std::uint32_t>(m_unitsStart - m_text) > bytes) {
                m_unitsStart -= bytes;
                return m_unitsStart;
            }
            return nullptr;
        }
    } while (m_freeList[i] == 0);
    void* block = RemoveNode(i);
    SplitBlock(block, i, index);
    return block;
}

void* PpmdVariantI::AllocUnits(unsigned index)
{
    if (m_freeList[index] != 0)
        return RemoveNode(index);
    const std::uint32_t bytes = I2U(index) * UNIT_SIZE;
    if (bytes <= static_cast<std::uint32_t>(m_hiUnit - m_loUnit)) {
        void* block = m_loUnit;
        m_loUnit += bytes;
        return block;
    }
    return AllocUnitsRare(index);
}

PpmdVariantI::Context* PpmdVariantI::AllocContext()
{
    if (m_hiUnit != m_loUnit) {
        m_hiUnit -= UNIT_SIZE;
        return reinterpret_cast<Context*>(m_hiUnit);
    }
    if (m_freeList[0] != 0)
        return static_cast<Context*>(RemoveNode(0));
    return static_cast<Context*>(AllocUnitsRare(0));
}

void* PpmdVariantI::ShrinkUnits(void* block, unsigned oldUnits, unsigned newUnits)
{
    const unsigned i0 = U2I(oldUnits);
    const unsigned i1 = U2I(newUnits);
    if (i0 == i1)
        return block;
    if (m_freeList[i1] != 0) {
        void* moved = RemoveNode(i1);
        std::memcpy(moved, block, std::size_t{newUnits} * UNIT_SIZE);
        InsertNode(block, i0);
        return moved;
    }
    SplitBlock(block, i0, i1);
    return block;
}

// A unit at the bottom of the units area goes back to the text area instead.
void PpmdVariantI::SpecialFreeUnit(void* block)
{
    if (static_cast<std::uint8_t*>(block) != m_unitsStart)
        InsertNode(block, 0);
    else
        m_unitsStart += UNIT_SIZE;
}

// Free blocks at the bottom of the units area become text area.
void PpmdVariantI::ExpandTextArea()
{
    std::uint32_t count[INDEX_COUNT] = {};
    if (m_loUnit != m_hiUnit)
        reinterpret_cast<FreeBlock*>(m_loUnit)->stamp = 0;
    auto* p = m_unitsStart;
    while (p + UNIT_SIZE <= m_heapEnd) {
        auto* node = reinterpret_cast<FreeBlock*>(p);
        if (node->stamp != FREE_STAMP || node->units == 0 || node->units > 128)
            break;
        node->stamp = 0;
        ++count[U2I(node->units)];
        p += std::size_t{node->units} * UNIT_SIZE;
    }
    m_unitsStart = p;

    for (unsigned i = 0; i < INDEX_COUNT; ++i) {
        std::uint32_t left = count[i];
        if (left == 0)
            continue;
        m_freeCount[i] -= left;
        std::uint32_t* link = &m_freeList[i];
        while (*link != 0) {
            auto* node = reinterpret_cast<FreeBlock*>(Ptr(*link));
            if (node->stamp != 0) {
                link = &node->next;
                continue;
            }
            *link = node->next;
            if (--left == 0)
                break;
        }
    }
}

std::uint32_t PpmdVariantI::UsedMemory() const
{
    std::uint32_t freeUnits = 0;
    for (unsigned i = 0; i < INDEX_COUNT; ++i)
        freeUnits += m_freeCount[i] * I2U(i);
    const auto gap = static_cast<std::uint32_t>(m_hiUnit - m_loUnit);
    const auto textRoom = static_cast<std::uint32_t>(m_unitsStart - m_text);
    return m_size - gap - textRoom - freeUnits * UNIT_SIZE;
}

// ---- model ----

void PpmdVariantI::RestartModel()
{
    std::fill(std::begin(m_freeList), std::end(m_freeList), 0u);
    std::fill(std::begin(m_freeCount), std::end(m_freeCount), 0u);
    m_text = m_base + m_alignOffset;
    m_hiUnit = m_text + m_size;
    m_loUnit = m_unitsStart = m_hiUnit - m_size / 8 / UNIT_SIZE * 7 * UNIT_SIZE;
    m_glueCount = 0;

    m_orderFall = m_maxOrder;
    m_runLength = m_initRunLength = -static_cast<std::int32_t>(std::min(m_maxOrder, 12u)) - 1;
    m_prevSuccess = 0;

    m_hiUnit -= UNIT_SIZE;
    auto* root = reinterpret_cast<Context*>(m_hiUnit);
    root->suffix = 0;
    root->numStats = 255;
    root->flags = 0;
    root->summFreq = 256 + 1;
    auto* states = reinterpret_cast<State*>(m_loUnit);
    root->stats = Ref(states);
    m_loUnit += 256 / 2 * UNIT_SIZE;
    for (unsigned i = 0; i < 256; ++i) {
        states[i].symbol = static_cast<std::uint8_t>(i);
        states[i].freq = 1;
        SetSuccessor(&states[i], 0);
    }
    m_minContext = m_maxContext = root;
    m_foundState = states;

    // Row m holds the binary contexts whose frequency quantises to m; the
    // start values follow how many frequencies share the row.
    for (unsigned i = 0, m = 0; m < 25; ++m) {
        while (m_ns2Index[i] == m)
            ++i;
        for (unsigned k = 0; k < 8; ++k) {
            const auto value = static_cast<std::uint16_t>(BIN_SCALE - INIT_BIN_ESC[k] / (i + 1));
            for (unsigned r = 0; r < 64; r += 8)
                m_binSumm[m][k + r] = value;
        }
    }
    for (unsigned i = 0, m = 0; m < 24; ++m) {
        while (m_ns2Index[i + 3] == m + 3)
            ++i;
        for (See& see : m_see[m]) {
            see.shift = PERIOD_BITS - 4;
            see.summ = static_cast<std::uint16_t>((2 * i + 5) << see.shift);
            see.count = 7;
        }
    }
}

// Gives the found symbol contexts of the orders below the current one that do
// not have it yet, walking the suffixes of c from suffixState (already found in
// the first suffix) or by search.
PpmdVariantI::Context* PpmdVariantI::CreateSuccessors(bool skip, State* suffixState, Context* c)
{
    const std::uint32_t upBranch = Successor(m_foundState);
    const std::uint8_t symbol = m_foundState->symbol;
    State* ps[MAX_ORDER + 2];
    unsigned numPs = 0;
    if (!skip)
        ps[numPs++] = m_foundState;

    while (c->suffix != 0) {
        c = Suffix(c);
        State* s;
        if (suffixState != nullptr) {
            s = suffixState;
            suffixState = nullptr;
        } else if (c->numStats != 0) {
            s = Find(c, symbol);
            if (s->freq < MAX_FREQ - 9) {
                ++s->freq;
                ++c->summFreq;
            }
        } else {
            s = OneState(c);
            if (Suffix(c)->numStats == 0 && s->freq < 24)
                ++s->freq;
        }
        const std::uint32_t successor = Successor(s);
        if (successor != upBranch) {
            c = Ctx(successor);
            if (numPs == 0)
                return c;
            break;
        }
        if (numPs == std::size(ps)) {
            m_broken = true;
            return nullptr;
        }
        ps[numPs++] = s;
    }
    if (numPs == 0)
        return c;

    State up;
    up.symbol = *Ptr(upBranch);
    SetSuccessor(&up, upBranch + 1);
    const std::uint8_t flags = static_cast<std::uint8_t>(ArrivalHighFlag(symbol) + HeldHighFlag(up.symbol));
    if (c->numStats == 0) {
        up.freq = OneState(c)->freq;
    } else {
        const State* s = Find(c, up.symbol);
        const std::uint32_t cf = s->freq - 1u;
        const std::uint32_t s0 = std::max(1u, c->summFreq - c->numStats - cf);
        up.freq = static_cast<std::uint8_t>(1 + (2 * cf <= s0 ? (5 * cf > s0 ? 1u : 0u) : (cf + 2 * s0 - 3) / s0));
    }

    do {
        Context* child = AllocContext();
        if (child == nullptr)
            return nullptr;
        child->numStats = 0;
        child->flags = flags;
        *OneState(child) = up;
        child->suffix = Ref(c);
        SetSuccessor(ps[--numPs], Ref(child));
        c = child;
    } while (numPs != 0);
    return c;
}

// The found state had no successor: point it and the suffix states without one
// at the text, and find the context to continue in.
PpmdVariantI::Context* PpmdVariantI::ReduceOrder(State* suffixState, Context* c)
{
    Context* const start = c;
    const std::uint32_t upBranch = Ref(m_text);
    const std::uint8_t symbol = m_foundState->symbol;
    SetSuccessor(m_foundState, upBranch);
    ++m_orderFall;

    State* s = nullptr;
    for (;;) {
        if (suffixState != nullptr) {
            c = Suffix(c);
            s = suffixState;
            suffixState = nullptr;
        } else {
            if (c->suffix == 0)
                return c;
            c = Suffix(c);
            if (c->numStats != 0) {
                s = Find(c, symbol);
                if (s->freq < MAX_FREQ - 9) {
                    s->freq = static_cast<std::uint8_t>(s->freq + 2);
                    c->summFreq = static_cast<std::uint16_t>(c->summFreq + 2);
                }
            } else {
                s = OneState(c);
                if (s->freq < 32)
                    ++s->freq;
            }
        }
        if (Successor(s) != 0)
            break;
        SetSuccessor(s, upBranch);
        ++m_orderFall;
    }

    if (Successor(s) <= upBranch) {
        State* const found = m_foundState;
        m_foundState = s;
        Context* successor = CreateSuccessors(false, nullptr, c);
        SetSuccessor(s, successor != nullptr ? Ref(successor) : 0);
        m_foundState = found;
    }
    if (m_orderFall == 1 && start == m_maxContext) {
        SetSuccessor(m_foundState, Successor(s));
        --m_text;
    }
    return Successor(s) != 0 ? Ctx(Successor(s)) : nullptr;
}

void PpmdVariantI::UpdateModel()
{
    State* const found = m_foundState;
    const std::uint8_t symbol = found->symbol;
    const unsigned freq = found->freq;
    std::uint32_t minSuccessor = Successor(found);

    State* s = nullptr;
    if (freq < MAX_FREQ / 4 && m_minContext->suffix != 0) {
        Context* c = Suffix(m_minContext);
        if (c->numStats == 0) {
            s = OneState(c);
            if (s->freq < 32)
                ++s->freq;
        } else {
            s = Stats(c);
            if (s->symbol != symbol) {
                s = Find(c, symbol);
                if (s[0].freq >= s[-1].freq) {
                    std::swap(s[0], s[-1]);
                    --s;
                }
            }
            if (s->freq < MAX_FREQ - 9) {
                s->freq = static_cast<std::uint8_t>(s->freq + 2);
                c->summFreq = static_cast<std::uint16_t>(c->summFreq + 2);
            }
        }
    }

    Context* c = m_maxContext;
    if (m_orderFall == 0 && minSuccessor != 0) {
        Context* cs = CreateSuccessors(true, s, m_minContext);
        if (cs == nullptr) {
            SetSuccessor(found, 0);
            RestoreModel(c);
        } else {
            SetSuccessor(found, Ref(cs));
            m_maxContext = cs;
        }
        return;
    }

    *m_text++ = symbol;
    std::uint32_t successor = Ref(m_text);
    if (m_text >= m_unitsStart) {
        RestoreModel(c);
        return;
    }

    if (minSuccessor == 0) {
        Context* cs = ReduceOrder(s, m_minContext);
        if (cs == nullptr) {
            RestoreModel(c);
            return;
        }
        minSuccessor = Ref(cs);
    } else if (Ptr(minSuccessor) < m_unitsStart) {
        Context* cs = CreateSuccessors(false, s, m_minContext);
        if (cs == nullptr) {
            RestoreModel(c);
            return;
        }
        minSuccessor = Ref(cs);
    }

    if (--m_orderFall == 0) {
        successor = minSuccessor;
        if (m_maxContext != m_minContext)
            --m_text;
    }

    const unsigned ns = m_minContext->numStats;
    const unsigned s0 = m_minContext->summFreq - ns - freq;
    const std::uint8_t flag = HeldHighFlag(symbol);
    for (; c != m_minContext; c = Suffix(c)) {
        const unsigned ns1 = c->numStats;
        if (ns1 != 0) {
            if ((ns1 & 1) != 0) {
                // The states fill their units: move them to a block one unit larger.
                const unsigned oldUnits = (ns1 + 1) >> 1;
                const unsigned i = U2I(oldUnits);
                if (i != U2I(oldUnits + 1)) {
                    void* block = AllocUnits(i + 1);
                    if (block == nullptr) {
                        RestoreModel(c);
                        return;
                    }
                    void* old = Stats(c);
                    std::memcpy(block, old, std::size_t{oldUnits} * UNIT_SIZE);
                    InsertNode(old, i);
                    c->stats = Ref(block);
                }
            }
            c->summFreq = static_cast<std::uint16_t>(c->summFreq + (3 * ns1 + 1 < ns ? 1 : 0));
        } else {
            auto* first = static_cast<State*>(AllocUnits(0));
            if (first == nullptr) {
                RestoreModel(c);
                return;
            }
            *first = *OneState(c);
            c->stats = Ref(first);
            if (first->freq < MAX_FREQ / 4 - 1)
                first->freq = static_cast<std::uint8_t>(first->freq << 1);
            else
                first->freq = MAX_FREQ - 4;
            c->summFreq = static_cast<std::uint16_t>(first->freq + m_initEsc + (ns > 2 ? 1 : 0));
        }

        std::uint32_t cf = 2 * freq * (c->summFreq + 6u);
        const std::uint32_t sf = s0 + c->summFreq;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf ? 1u : 0u) + (cf >= 4 * sf ? 1u : 0u);
            c->summFreq = static_cast<std::uint16_t>(c->summFreq + 4);
        } else {
            cf = 4 + (cf > 9 * sf ? 1u : 0u) + (cf > 12 * sf ? 1u : 0u) + (cf > 15 * sf ? 1u : 0u);
            c->summFreq = static_cast<std::uint16_t>(c->summFreq + cf);
        }
        State* added = Stats(c) + ns1 + 1;
        SetSuccessor(added, successor);
        added->symbol = symbol;
        added->freq = static_cast<std::uint8_t>(cf);
        c->flags = static_cast<std::uint8_t>(c->flags | flag);
        c->numStats = static_cast<std::uint8_t>(ns1 + 1);
    }
    m_maxContext = m_minContext = Ctx(minSuccessor);
}

// The model memory ran out while the contexts from m_maxContext down to
// failedAt were being given the symbol: take it back from them, then restart
// the model or cut it down to what recent text still uses.
void PpmdVariantI::RestoreModel(Context* failedAt)
{
    m_text = m_base + m_alignOffset;
    Context* c = m_maxContext;
    for (; c != failedAt; c = Suffix(c)) {
        if (--c->numStats == 0) {
            State* s = Stats(c);
            c->flags = static_cast<std::uint8_t>((c->flags & 0x10) + HeldHighFlag(s->symbol));
            *OneState(c) = *s;
            SpecialFreeUnit(s);
            OneState(c)->freq = static_cast<std::uint8_t>((OneState(c)->freq + 11u) >> 3);
        } else {
            Refresh(c, (c->numStats + 3u) >> 1, 0);
        }
    }
    for (; c != m_minContext; c = Suffix(c)) {
        if (c->numStats == 0) {
            State* s = OneState(c);
            s->freq = static_cast<std::uint8_t>(s->freq - (s->freq >> 1));
        } else {
            c->summFreq = static_cast<std::uint16_t>(c->summFreq + 4);
            if (c->summFreq > 128 + 4 * c->numStats)
                Refresh(c, (c->numStats + 2u) >> 1, 1);
        }
    }

    if (m_restore == Restore::Restart || UsedMemory() < (m_size >> 1)) {
        RestartModel();
    } else {
        while (m_maxContext->suffix != 0)
            m_maxContext = Suffix(m_maxContext);
        do {
            CutOff(m_maxContext, 0);
            ExpandTextArea();
        } while (UsedMemory() > 3 * (m_size >> 2));
        m_glueCount = 0;
        m_orderFall = m_maxOrder;
    }
    m_minContext = m_maxContext;
}

// Fits the states into their smallest block, halving the frequencies when scale is 1.
void PpmdVariantI::Refresh(Context* c, unsigned oldUnits, unsigned scale)
{
    unsigned i = c->numStats;
    auto* s = static_cast<State*>(ShrinkUnits(Stats(c), oldUnits, (i + 2) >> 1));
    c->stats = Ref(s);
    unsigned flags = (c->flags & (0x10 + 0x04 * scale)) + HeldHighFlag(s->symbol);
    unsigned escFreq = c->summFreq - s->freq;
    s->freq = static_cast<std::uint8_t>((s->freq + scale) >> scale);
    unsigned sumFreq = s->freq;
    do {
        ++s;
        escFreq -= s->freq;
        s->freq = static_cast<std::uint8_t>((s->freq + scale) >> scale);
        sumFreq += s->freq;
        flags |= HeldHighFlag(s->symbol);
    } while (--i != 0);
    c->summFreq = static_cast<std::uint16_t>(sumFreq + ((escFreq + scale) >> scale));
    c->flags = static_cast<std::uint8_t>(flags);
}

// Drops from the tree under c every branch that leads only into the text, and
// everything deeper than the model order; returns c, or 0 when c went too.
std::uint32_t PpmdVariantI::CutOff(Context* c, unsigned order)
{
    int ns = c->numStats;
    if (ns == 0) {
        State* s = OneState(c);
        std::uint32_t successor = Successor(s);
        if (Ptr(successor) >= m_unitsStart) {
            successor = order < m_maxOrder ? CutOff(Ctx(successor), order + 1) : 0;
            SetSuccessor(s, successor);
            if (successor != 0 || order <= KEEP_BINARY_ORDER)
                return Ref(c);
        }
        SpecialFreeUnit(c);
        return 0;
    }

    // States near the bottom of the units area move up into a free block, so
    // the text area can grow over where they were.
    const unsigned units = (static_cast<unsigned>(ns) + 2) >> 1;
    const unsigned index = U2I(units);
    State* stats = Stats(c);
    if (static_cast<std::uint32_t>(reinterpret_cast<std::uint8_t*>(stats) - m_unitsStart) <= (1u << 14) &&
        c->stats <= m_freeList[index]) {
        void* moved = RemoveNode(index);
        c->stats = Ref(moved);
        std::memcpy(moved, stats, std::size_t{units} * UNIT_SIZE);
        if (reinterpret_cast<std::uint8_t*>(stats) != m_unitsStart)
            InsertNode(stats, index);
        else
            m_unitsStart += I2U(index) * UNIT_SIZE;
        stats = static_cast<State*>(moved);
    }

    for (int k = ns; k >= 0; --k) {
        State* s = stats + k;
        const std::uint32_t successor = Successor(s);
        if (Ptr(successor) < m_unitsStart) {
            State* last = stats + ns--;
            if (order != 0) {
                if (s != last)
                    *s = *last;
            } else {
                // The root keeps every symbol; only the link into the text goes.
                std::swap(*s, *last);
                SetSuccessor(last, 0);
            }
        } else {
            SetSuccessor(s, order < m_maxOrder ? CutOff(Ctx(successor), order + 1) : 0);
        }
    }

    if (ns != c->numStats && order != 0) {
        if (ns < 0) {
            InsertNode(stats, index);
            SpecialFreeUnit(c);
            return 0;
        }
        c->numStats = static_cast<std::uint8_t>(ns);
        if (ns == 0) {
            c->flags = static_cast<std::uint8_t>((c->flags & 0x10) + HeldHighFlag(stats->symbol));
            *OneState(c) = *stats;
            OneState(c)->freq = static_cast<std::uint8_t>((OneState(c)->freq + 11u) >> 3);
            InsertNode(stats, index);
        } else {
            Refresh(c, units, c->summFreq > 16 * static_cast<unsigned>(ns) ? 1 : 0);
        }
    }
    return Ref(c);
}

// Halves the frequencies of the current context, the found state first;
// states that fall to zero are dropped.
void PpmdVariantI::Rescale()
{
    Context* mc = m_minContext;
    State* stats = Stats(mc);
    State* s = m_foundState;
    {
        const State first = *s;
        for (; s != stats; --s)
            s[0] = s[-1];
        *s = first;
    }
    unsigned escFreq = mc->summFreq - s->freq;
    s->freq = static_cast<std::uint8_t>(s->freq + 4);
    const unsigned adder = m_orderFall != 0 ? 1 : 0;
    s->freq = static_cast<std::uint8_t>((s->freq + adder) >> 1);
    unsigned sumFreq = s->freq;

    unsigned i = mc->numStats;
    do {
        ++s;
        escFreq -= s->freq;
        s->freq = static_cast<std::uint8_t>((s->freq + adder) >> 1);
        sumFreq += s->freq;
        if (s[0].freq > s[-1].freq) {
            State* t = s;
            const State moved = *t;
            do {
                t[0] = t[-1];
            } while (--t != stats && moved.freq > t[-1].freq);
            *t = moved;
        }
    } while (--i != 0);

    if (s->freq == 0) {
        const unsigned numStats = mc->numStats;
        do {
            ++i;
        } while ((--s)->freq == 0);
        escFreq += i;
        mc->numStats = static_cast<std::uint8_t>(mc->numStats - i);
        if (mc->numStats == 0) {
            State only = *stats;
            only.freq = static_cast<std::uint8_t>(
                std::min<unsigned>((2 * only.freq + escFreq - 1) / std::max(escFreq, 1u), MAX_FREQ / 3));
            InsertNode(stats, U2I((numStats + 2) >> 1));
            mc->flags = static_cast<std::uint8_t>((mc->flags & 0x10) + HeldHighFlag(only.symbol));
            m_foundState = OneState(mc);
            *m_foundState = only;
            return;
        }
        const unsigned n0 = (numStats + 2) >> 1;
        const unsigned n1 = (mc->numStats + 2u) >> 1;
        if (n0 != n1)
            mc->stats = Ref(ShrinkUnits(stats, n0, n1));
        unsigned flags = mc->flags & ~0x08u;
        s = Stats(mc);
        for (unsigned k = 0; k <= mc->numStats; ++k)
            flags |= HeldHighFlag(s[k].symbol);
        mc->flags = static_cast<std::uint8_t>(flags);
    }
    mc->summFreq = static_cast<std::uint16_t>(sumFreq + escFreq - (escFreq >> 1));
    mc->flags = static_cast<std::uint8_t>(mc->flags | 0x04);
    m_foundState = Stats(mc);
}

void PpmdVariantI::NextContext()
{
    Context* c = Ctx(Successor(m_foundState));
    if (m_orderFall == 0 && reinterpret_cast<std::uint8_t*>(c) >= m_unitsStart) {
        m_minContext = m_maxContext = c;
    } else {
        UpdateModel();
        m_minContext = m_maxContext;
    }
}

// The first state of a context of several was coded.
void PpmdVariantI::Update1First()
{
    m_prevSuccess = 2u * m_foundState->freq >= m_minContext->summFreq ? 1 : 0;
    m_runLength += static_cast<std::int32_t>(m_prevSuccess);
    m_minContext->summFreq = static_cast<std::uint16_t>(m_minContext->summFreq + 4);
    m_foundState->freq = static_cast<std::uint8_t>(m_foundState->freq + 4);
    if (m_foundState->freq > MAX_FREQ)
        Rescale();
    NextContext();
}

// Another state of a context of several was coded.
void PpmdVariantI::Update1()
{
    State* s = m_foundState;
    s->freq = static_cast<std::uint8_t>(s->freq + 4);
    m_minContext->summFreq = static_cast<std::uint16_t>(m_minContext->summFreq + 4);
    if (s[0].freq > s[-1].freq) {
        std::swap(s[0], s[-1]);
        m_foundState = --s;
        if (s->freq > MAX_FREQ)
            Rescale();
    }
    NextContext();
}

// A symbol was coded after escapes.
void PpmdVariantI::Update2()
{
    m_minContext->summFreq = static_cast<std::uint16_t>(m_minContext->summFreq + 4);
    m_foundState->freq = static_cast<std::uint8_t>(m_foundState->freq + 4);
    if (m_foundState->freq > MAX_FREQ)
        Rescale();
    m_runLength = m_initRunLength;
    UpdateModel();
    m_minContext = m_maxContext;
}

void PpmdVariantI::UpdateBinary()
{
    if (m_foundState->freq < 196)
        ++m_foundState->freq;
    m_prevSuccess = 1;
    ++m_runLength;
    NextContext();
}

std::uint16_t* PpmdVariantI::BinaryProbability()
{
    const State* s = OneState(m_minContext);
    const unsigned row = m_ns2Index[std::clamp<unsigned>(s->freq, 1, 256) - 1];
    const unsigned column = m_prevSuccess + m_ns2BinIndex[Suffix(m_minContext)->numStats] + m_minContext->flags +
        static_cast<unsigned>((m_runLength >> 26) & 0x20);
    if (row >= 25 || column >= 64) {
        m_broken = true;
        return &m_binSumm[0][0];
    }
    return &m_binSumm[row][column];
}

void PpmdVariantI::NoteSee(See* see)
{
    if (m_seeUndoCount == MAX_UNDO) {
        m_broken = true;
        return;
    }
    m_seeUndo[m_seeUndoCount++] = {see, *see};
}

// The escape estimate of the current context after escaping from one with
// numMasked + 1 symbols.
PpmdVariantI::See* PpmdVariantI::EscapeSee(unsigned numMasked, std::uint32_t* escFreq)
{
    const Context* mc = m_minContext;
    const unsigned ns = mc->numStats;
    if (ns == 255) {
        *escFreq = 1;
        return &m_dummySee;
    }
    const unsigned column = (mc->summFreq > 11 * (ns + 1) ? 1u : 0u) +
        2 * (2 * ns < Suffix(mc)->numStats + numMasked ? 1u : 0u) + mc->flags;
    See* see = &m_see[m_ns2Index[ns + 2] - 3][std::min(column, 31u)];
    NoteSee(see);
    const unsigned r = static_cast<unsigned>(see->summ) >> see->shift;
    see->summ = static_cast<std::uint16_t>(see->summ - r);
    *escFreq = r + (r == 0 ? 1 : 0);
    return see;
}

int PpmdVariantI::DecodeSymbol(PpmdRangeDecoder& rc)
{
    const PpmdRangeDecoder::Position position = rc.Save();
    Context* const minContext = m_minContext;
    const unsigned orderFall = m_orderFall;
    const unsigned prevSuccess = m_prevSuccess;
    const unsigned initEsc = m_initEsc;
    m_seeUndoCount = 0;
    m_probUndoAt = nullptr;

    const int result = DecodeOnce(rc);
    if (result == NEED_INPUT) {
        while (m_seeUndoCount != 0) {
            const SeeUndo& undo = m_seeUndo[--m_seeUndoCount];
            *undo.at = undo.was;
        }
        if (m_probUndoAt != nullptr)
            *m_probUndoAt = m_probUndoWas;
        rc.Restore(position);
        m_minContext = minContext;
        m_orderFall = orderFall;
        m_prevSuccess = prevSuccess;
        m_initEsc = initEsc;
        return NEED_INPUT;
    }
    return m_broken ? DAMAGED : result;
}

int PpmdVariantI::DecodeOnce(PpmdRangeDecoder& rc)
{
    // Nonzero for the symbols the contexts escaped from so far did not hold.
    std::uint8_t open[256];

    Context* mc = m_minContext;
    if (mc->numStats != 0) {
        State* s = Stats(mc);
        const std::uint32_t total = mc->summFreq;
        const std::uint32_t count = rc.Count(total);
        if (count >= total)
            return DAMAGED;
        std::uint32_t hiCnt = s->freq;
        if (count < hiCnt) {
            if (!rc.Take(0, s->freq))
                return NEED_INPUT;
            m_foundState = s;
            const std::uint8_t symbol = s->symbol;
            Update1First();
            return symbol;
        }
        m_prevSuccess = 0;
        for (unsigned i = mc->numStats; i != 0; --i) {
            ++s;
            hiCnt += s->freq;
            if (hiCnt > count) {
                if (!rc.Take(hiCnt - s->freq, s->freq))
                    return NEED_INPUT;
                m_foundState = s;
                const std::uint8_t symbol = s->symbol;
                Update1();
                return symbol;
            }
        }
        if (!rc.Take(hiCnt, total - hiCnt))
            return NEED_INPUT;
        std::memset(open, 1, sizeof open);
        const State* stats = Stats(mc);
        for (unsigned i = 0; i <= mc->numStats; ++i)
            open[stats[i].symbol] = 0;
    } else {
        std::uint16_t* prob = BinaryProbability();
        const std::uint32_t count = rc.Count(BIN_SCALE);
        if (count < *prob) {
            if (!rc.Take(0, *prob))
                return NEED_INPUT;
            *prob = static_cast<std::uint16_t>(*prob + (1u << INT_BITS) - Mean(*prob));
            m_foundState = OneState(mc);
            const std::uint8_t symbol = m_foundState->symbol;
            UpdateBinary();
            return symbol;
        }
        if (count >= BIN_SCALE)
            return DAMAGED;
        if (!rc.Take(*prob, BIN_SCALE - *prob))
            return NEED_INPUT;
        m_probUndoAt = prob;
        m_probUndoWas = *prob;
        *prob = static_cast<std::uint16_t>(*prob - Mean(*prob));
        m_initEsc = EXP_ESCAPE[*prob >> 10];
        std::memset(open, 1, sizeof open);
        open[OneState(mc)->symbol] = 0;
        m_prevSuccess = 0;
    }

    for (;;) {
        const unsigned numMasked = m_minContext->numStats;
        do {
            ++m_orderFall;
            if (m_minContext->suffix == 0)
                return END_MARK;
            m_minContext = Suffix(m_minContext);
        } while (m_minContext->numStats == numMasked);
        mc = m_minContext;

        State* ps[256];
        const unsigned wanted = mc->numStats - numMasked;
        unsigned n = 0;
        std::uint32_t hiCnt = 0;
        State* s = Stats(mc);
        for (unsigned k = 0; k <= mc->numStats && n != wanted; ++k, ++s) {
            if (open[s->symbol] != 0) {
                hiCnt += s->freq;
                ps[n++] = s;
            }
        }
        if (n != wanted)
            return DAMAGED;  // only a broken model lacks them

        std::uint32_t escFreq = 0;
        See* see = EscapeSee(numMasked, &escFreq);
        const std::uint32_t total = hiCnt + escFreq;
        const std::uint32_t count = rc.Count(total);
        if (count < hiCnt) {
            unsigned k = 0;
            std::uint32_t acc = ps[0]->freq;
            while (acc <= count)
                acc += ps[++k]->freq;
            s = ps[k];
            if (!rc.Take(acc - s->freq, s->freq))
                return NEED_INPUT;
            if (see->shift < PERIOD_BITS && --see->count == 0) {
                see->summ = static_cast<std::uint16_t>(see->summ << 1);
                see->count = static_cast<std::uint8_t>(3u << see->shift++);
            }
            m_foundState = s;
            const std::uint8_t symbol = s->symbol;
            Update2();
            return symbol;
        }
        if (count >= total)
            return DAMAGED;
        if (!rc.Take(hiCnt, total - hiCnt))
            return NEED_INPUT;
        see->summ = static_cast<std::uint16_t>(see->summ + total);
        for (unsigned k = 0; k < n; ++k)
            open[ps[k]->symbol] = 0;
    }
}

}  // namespace zipdetail
