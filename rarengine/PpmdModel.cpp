// SPDX-License-Identifier: GPL-3.0-or-later
#include "PpmdModel.h"

#include <cstring>
#include <new>
#include <utility>

namespace rarengine {

using FreeLink = std::uint32_t __attribute__((may_alias));

namespace {

// A state whose frequency passes this limit makes Rescale halve its whole context. The limit also
// keeps the additions of 4 and 2 within the 8-bit freq field.
constexpr unsigned kMaxFreq = 124;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinScale = 1u << (kIntBits + kPeriodBits);
constexpr std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr std::uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

unsigned GetMean(unsigned prob)
{
    // Adds 32 before dividing by 128, so the result rounds up only from a remainder of 96. For
    // 8192 it gives 64; below 96 it gives 0, so a probability lowered by its mean never reaches 0.
    return (prob + (1u << (kPeriodBits - 2))) >> kPeriodBits;
}

}  // namespace

PpmdModel::PpmdModel()
{
    // Block sizes in units: 1,2,3,4, 6,8,10,12, 15,18,21,24, then steps of 4 up to 128.
    unsigned k = 0;
    // Entry nu - 1 of m_units2Indx becomes the smallest class that holds nu units. Class 4 has a
    // step of 2 and fills entries 4 and 5, so requests for 5 or 6 units both get blocks of 6.
    for (unsigned i = 0; i < kNumIndexes; ++i) {
        unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
        do {
            m_units2Indx[k++] = static_cast<std::uint8_t>(i);
        } while (--step != 0);
        m_indx2Units[i] = static_cast<std::uint8_t>(k);
    }

    // Indexed by the suffix context's symbol count minus one, this groups counts of 1, 2, 3 to 11
    // and 12 or more. The values are even to leave bit 0 of the BinSumm column for m_prevSuccess.
    m_ns2BSIndx[0] = 0 << 1;
    m_ns2BSIndx[1] = 1 << 1;
    std::memset(m_ns2BSIndx + 2, 2 << 1, 9);
    std::memset(m_ns2BSIndx + 11, 3 << 1, 256 - 11);

    unsigned i = 0;
    for (; i < 3; ++i)
        m_ns2Indx[i] = static_cast<std::uint8_t>(i);
    // Each value from 3 on covers one more entry than the value before: 3 once, 4 twice, 5 three
    // times. Entry 255 gets 24, the last row that RestartModel fills in m_see.
    for (unsigned m = i, step = 1; i < 256; ++i) {
        m_ns2Indx[i] = static_cast<std::uint8_t>(m);
        if (--step == 0)
            step = ++m - 2;
    }

    // Symbols from 0x40 up give 8, a ready-made bit 3 for the column numbers in m_see and
    // m_binSumm.
    std::memset(m_hb2Flag, 0, 0x40);
    std::memset(m_hb2Flag + 0x40, 8, 0x100 - 0x40);
}

PpmdModel::~PpmdModel() = default;

void PpmdModel::Release()
{
    m_heap.reset();
    m_base = nullptr;
    m_size = 0;
}

// Memory of the same size is kept with its old contents, so Init must follow before decoding.
// Otherwise the old block is freed before the new one is requested, and a failure leaves the model
// with no memory.
bool PpmdModel::Allocate(std::uint32_t memorySize)
{
    if (memorySize < (1u << 11) || memorySize > kMaxMemory)
        return false;
    if (m_base != nullptr && m_size == memorySize)
        return true;
    Release();
    // The offset keeps unit records 4-byte aligned and no record at offset 0, which
    // stands for "none"; one spare unit past the end serves as the glue list head.
    const std::uint32_t align = 4 - (memorySize & 3);
    // With a memorySize of 2050 the offset is 2, so the arena ends at offset 2052, a multiple of
    // 4. Units are carved down from that end, which aligns them.
    std::unique_ptr<std::uint8_t[]> heap(new (std::nothrow) std::uint8_t[std::size_t{align} + memorySize + kUnitSize]);
    if (!heap)
        return false;
    m_heap = std::move(heap);
    m_base = m_heap.get();
    m_alignOffset = align;
    m_size = memorySize;
    return true;
}

PpmdModel::Context* PpmdModel::Ctx(std::uint32_t offset) const
{
    return reinterpret_cast<Context*>(m_base + offset);
}
PpmdModel::State* PpmdModel::Stats(const Context* c) const
{
    return reinterpret_cast<State*>(m_base + c->stats);
}
// A context with one symbol keeps its state inside itself, over summFreq and stats. Those two
// fields therefore mean nothing while numStats is 1, and this state means nothing otherwise.
PpmdModel::State* PpmdModel::OneState(Context* c)
{
    return reinterpret_cast<State*>(&c->summFreq);
}
PpmdModel::Context* PpmdModel::Suffix(const Context* c) const
{
    return Ctx(c->suffix);
}

// The offset is kept in two 16-bit halves. It points either into the text area, to the byte that
// followed the symbol, or to a context; text lies below all units, so comparing with m_text tells
// them apart. 0 means no successor yet.
std::uint32_t PpmdModel::Successor(const State* s)
{
    return static_cast<std::uint32_t>(s->successorLow) | (static_cast<std::uint32_t>(s->successorHigh) << 16);
}

void PpmdModel::SetSuccessor(State* s, std::uint32_t v)
{
    s->successorLow = static_cast<std::uint16_t>(v & 0xFFFF);
    s->successorHigh = static_cast<std::uint16_t>(v >> 16);
}

// ---- sub-allocator ----

void PpmdModel::InsertNode(void* node, unsigned indx)
{
    *static_cast<FreeLink*>(node) = m_freeList[indx];
    // The link takes the first four bytes of the block, so whatever the block held must be copied
    // out before it is inserted.
    m_freeList[indx] = Offset(node);
}

// The list must not be empty: offset 0 would be read as a node. Callers test m_freeList first.
void* PpmdModel::RemoveNode(unsigned indx)
{
    auto* node = reinterpret_cast<FreeLink*>(Ptr(m_freeList[indx]));
    m_freeList[indx] = *node;
    return node;
}

// Keeps the first units of the block for the caller and frees the tail, in two pieces if its size
// is no class of its own. Cutting 15 units down to 4 leaves 11, which go back as 10 and 1.
void PpmdModel::SplitBlock(void* ptr, unsigned oldIndx, unsigned newIndx)
{
    const std::uint32_t nu = I2U(oldIndx) - I2U(newIndx);
    auto* rest = static_cast<std::uint8_t*>(ptr) + U2B(I2U(newIndx));
    unsigned i = U2I(nu);
    if (I2U(i) != nu) {
        const std::uint32_t k = I2U(--i);
        // The remainder is at most 3 units, and the first four classes hold index + 1 units, so
        // the count minus one is the class itself.
        InsertNode(rest + U2B(k), nu - k - 1);
    }
    InsertNode(rest, i);
}

void PpmdModel::GlueFreeBlocks()
{
    const std::uint32_t head = m_alignOffset + m_size;
    auto node = [this](std::uint32_t offset) { return reinterpret_cast<Node*>(Ptr(offset)); };
    std::uint32_t n = head;

    // AllocUnitsRare lowers this once for each search that finds no larger free block, so the
    // costly merge is not repeated until 255 such searches have passed.
    m_glueCount = 255;

    // One doubly linked list of every free block, newest first.
    for (unsigned i = 0; i < kNumIndexes; ++i) {
        const auto nu = static_cast<std::uint16_t>(I2U(i));
        std::uint32_t next = m_freeList[i];
        m_freeList[i] = 0;
        while (next != 0) {
            Node* cur = node(next);
            cur->next = n;
            node(n)->prev = next;
            n = next;
            // Read before stamp and nu are set, because the free-list link occupies the start of
            // the same block.
            next = *reinterpret_cast<const FreeLink*>(cur);
            cur->stamp = 0;
            cur->nu = nu;
        }
    }
    // The nonzero stamp on the list head, which sits just past the arena, stops the merge below
    // from running over the end.
    node(head)->stamp = 1;
    node(head)->next = n;
    node(n)->prev = head;
    // The gap between the two pointers is unused but in no free list, so it is marked to stop
    // merging. When the pointers meet there is no gap, and the write would hit a unit that belongs
    // to something else.
    if (m_loUnit != m_hiUnit)
        reinterpret_cast<Node*>(m_loUnit)->stamp = 1;

    // Merge each free block with the free blocks that directly follow it.
    while (n != head) {
        Node* cur = node(n);
        std::uint32_t nu = cur->nu;
        for (;;) {
            Node* following = node(n + nu * kUnitSize);
            nu += following->nu;
            // The sum is tentative until stored. It is dropped when the neighbour is not free or
            // when the total would not fit the 16-bit nu.
            if (following->stamp != 0 || nu >= 0x10000)
                break;
            // The neighbour can stand anywhere in the list, before or after cur, which is why the
            // list is linked both ways.
            node(following->prev)->next = following->next;
            node(following->next)->prev = following->prev;
            cur->nu = static_cast<std::uint16_t>(nu);
        }
        n = cur->next;
    }

    // Hand the merged blocks back to the size lists.
    for (n = node(head)->next; n != head;) {
        Node* cur = node(n);
        const std::uint32_t next = cur->next;
        std::uint32_t nu = cur->nu;
        auto* p = reinterpret_cast<std::uint8_t*>(cur);
        // The largest class holds 128 units, so longer runs are cut up: 301 units become 128, 128,
        // 44 and 1.
        for (; nu > 128; nu -= 128, p += U2B(128))
            InsertNode(p, kNumIndexes - 1);
        unsigned i = U2I(nu);
        if (I2U(i) != nu) {
            const std::uint32_t k = I2U(--i);
            InsertNode(p + U2B(k), nu - k - 1);
        }
        InsertNode(p, i);
        n = next;
    }
}

// Tries the costlier sources in turn: merged free blocks, a block of a larger class cut to size,
// then the space between the text and the units. The null result means the arena is full, and the
// callers end in RestartModel.
void* PpmdModel::AllocUnitsRare(unsigned indx)
{
    if (m_glueCount == 0) {
        GlueFreeBlocks();
        if (m_freeList[indx] != 0)
            return RemoveNode(indx);
    }
    unsigned i = indx;
    do {
        if (++i == kNumIndexes) {
            const std::uint32_t numBytes = U2B(I2U(indx));
            --m_glueCount;
            // The strict comparison keeps at least one byte between the text and the lowest unit.
            if (static_cast<std::uint32_t>(m_unitsStart - m_text) > numBytes) {
                m_unitsStart -= numBytes;
                return m_unitsStart;
            }
            return nullptr;
        }
    } while (m_freeList[i] == 0);
    void* block = RemoveNode(i);
    SplitBlock(block, i, indx);
    return block;
}

// Takes a recycled block first, then the low end of the unused gap. CreateSuccessors takes its
// contexts from the high end of the same gap.
void* PpmdModel::AllocUnits(unsigned indx)
{
    if (m_freeList[indx] != 0)
        return RemoveNode(indx);
    const std::uint32_t numBytes = U2B(I2U(indx));
    if (numBytes <= static_cast<std::uint32_t>(m_hiUnit - m_loUnit)) {
        void* block = m_loUnit;
        m_loUnit += numBytes;
        return block;
    }
    return AllocUnitsRare(indx);
}

// May move the data, so the caller must store the returned pointer. Going from 6 to 5 units
// changes nothing, since both belong to one class.
void* PpmdModel::ShrinkUnits(void* oldPtr, unsigned oldNU, unsigned newNU)
{
    const unsigned i0 = U2I(oldNU);
    const unsigned i1 = U2I(newNU);
    if (i0 == i1)
        return oldPtr;
    if (m_freeList[i1] != 0) {
        void* block = RemoveNode(i1);
        // Copied before InsertNode writes its link over the old block.
        std::memcpy(block, oldPtr, U2B(newNU));
        InsertNode(oldPtr, i0);
        return block;
    }
    SplitBlock(oldPtr, i0, i1);
    return oldPtr;
}

// ---- model ----

void PpmdModel::Init(unsigned maxOrder)
{
    // Needs a successful Allocate, and must be set before RestartModel, which derives the order
    // fall and the run length from it.
    m_maxOrder = maxOrder;
    RestartModel();
    // With the shift already at kPeriodBits, DecodeSymbol never adapts this entry.
    m_dummySee.shift = kPeriodBits;
    m_dummySee.summ = 0;
    m_dummySee.count = 64;
}

// Forgets everything learned, at the start and whenever memory runs out. Text grows up from the
// bottom eighth of the arena, while about seven eighths, in whole units, go to contexts and symbol
// arrays. Pointers and offsets taken earlier are invalid afterwards.
void PpmdModel::RestartModel()
{
    std::memset(m_freeList, 0, sizeof(m_freeList));
    m_text = m_base + m_alignOffset;
    m_hiUnit = m_text + m_size;
    m_loUnit = m_unitsStart = m_hiUnit - m_size / 8 / kUnitSize * 7 * kUnitSize;
    m_glueCount = 0;

    m_orderFall = m_maxOrder;
    // Starts below zero, at -7 for order 6 and -13 for orders of 12 or more. BinSumm looks only at
    // the sign, so it takes that many likely symbols to change its column.
    m_runLength = m_initRL = -static_cast<std::int32_t>(m_maxOrder < 12 ? m_maxOrder : 12) - 1;
    m_prevSuccess = 0;

    m_hiUnit -= kUnitSize;
    m_minContext = m_maxContext = reinterpret_cast<Context*>(m_hiUnit);
    m_minContext->suffix = 0;
    m_minContext->numStats = 256;
    // The 256 symbols start at frequency 1, and the extra 1 is the share of the escape.
    m_minContext->summFreq = 256 + 1;
    m_foundState = reinterpret_cast<State*>(m_loUnit);
    m_minContext->stats = Offset(m_foundState);
    m_loUnit += U2B(256 / 2);
    for (unsigned i = 0; i < 256; ++i) {
        State* s = &m_foundState[i];
        s->symbol = static_cast<std::uint8_t>(i);
        s->freq = 1;
        SetSuccessor(s, 0);
    }

    for (unsigned i = 0; i < 128; ++i) {
        for (unsigned k = 0; k < 8; ++k) {
            // Row i stands for a symbol frequency of i + 1, and a higher one starts nearer to
            // kBinScale. For k = 0, row 0 gets 16384 - 15581 / 2 = 8594 and row 127 gets 16264.
            const auto value = static_cast<std::uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
            for (unsigned m = 0; m < 64; m += 8)
                m_binSumm[i][k + m] = value;
        }
    }

    for (unsigned i = 0; i < 25; ++i) {
        for (unsigned k = 0; k < 16; ++k) {
            See& s = m_see[i][k];
            s.shift = kPeriodBits - 4;
            // Scaled by the shift, so the first estimates MakeEscFreq reads are 10 for row 0 up to
            // 130 for row 24.
            s.summ = static_cast<std::uint16_t>((5 * i + 10) << s.shift);
            s.count = 4;
        }
    }
}

// Turns a text successor into real contexts. It gathers the states along the suffix chain that
// still point to upBranch, then builds a one-symbol context for each. With skip, the found state
// is left for the caller to link. Null means out of memory, and the model must then be restarted.
PpmdModel::Context* PpmdModel::CreateSuccessors(bool skip)
{
    Context* c = m_minContext;
    const std::uint32_t upBranch = Successor(m_foundState);
    State* ps[kMaxOrder];
    unsigned numPs = 0;

    if (!skip)
        ps[numPs++] = m_foundState;

    while (c->suffix != 0) {
        c = Suffix(c);
        State* s;
        if (c->numStats != 1) {
            // Needs no bound, because a suffix context holds every symbol of the longer context.
            for (s = Stats(c); s->symbol != m_foundState->symbol; ++s) {}
        } else {
            s = OneState(c);
        }
        const std::uint32_t successor = Successor(s);
        // A different successor is a context that already exists. It becomes the suffix of the new
        // ones, or the answer itself when nothing was gathered.
        if (successor != upBranch) {
            c = Ctx(successor);
            if (numPs == 0)
                return c;
            break;
        }
        ps[numPs++] = s;
    }

    State upState;
    // The only symbol of the new contexts is the text byte that followed last time, and its own
    // successor is the position after that byte.
    upState.symbol = *Ptr(upBranch);
    SetSuccessor(&upState, upBranch + 1);

    if (c->numStats == 1) {
        upState.freq = OneState(c)->freq;
    } else {
        State* s;
        for (s = Stats(c); s->symbol != upState.symbol; ++s) {}
        // Estimates the frequency from the symbol's share in the base context. A frequency of 5
        // among 4 symbols with summFreq 20 gives cf 4 and s0 12, hence 2; cf 9 against s0 5 gives
        // 4.
        const std::uint32_t cf = s->freq - 1u;
        const std::uint32_t s0 = c->summFreq - c->numStats - cf;
        upState.freq = static_cast<std::uint8_t>(
            1 + ((2 * cf <= s0) ? (5 * cf > s0 ? 1u : 0u) : ((2 * cf + 3 * s0 - 1) / (2 * s0))));
    }

    do {
        Context* child;
        if (m_hiUnit != m_loUnit) {
            m_hiUnit -= kUnitSize;
            child = reinterpret_cast<Context*>(m_hiUnit);
        } else if (m_freeList[0] != 0) {
            child = static_cast<Context*>(RemoveNode(0));
        } else {
            child = static_cast<Context*>(AllocUnitsRare(0));
            if (child == nullptr)
                return nullptr;
        }
        child->numStats = 1;
        *OneState(child) = upState;
        child->suffix = Offset(c);
        // States are taken from the end of ps, shortest context first, so that each new context
        // can serve as the suffix of the next.
        SetSuccessor(ps[--numPs], Offset(child));
        c = child;
    } while (numPs != 0);

    return c;
}

// Adds the decoded symbol to the contexts that escaped before it was found and picks the context
// for the next symbol. Any failed allocation ends in RestartModel, which already leaves a usable
// root context, so callers need no error result.
void PpmdModel::UpdateModel()
{
    std::uint32_t fSuccessor = Successor(m_foundState);

    // Symbols still rare here, below 31, also gain weight in the next shorter context.
    if (m_foundState->freq < kMaxFreq / 4 && m_minContext->suffix != 0) {
        Context* c = Suffix(m_minContext);
        if (c->numStats == 1) {
            State* s = OneState(c);
            if (s->freq < 32)
                ++s->freq;
        } else {
            State* s = Stats(c);
            if (s->symbol != m_foundState->symbol) {
                do {
                    ++s;
                } while (s->symbol != m_foundState->symbol);
                // Moves the state at most one place forward; s[-1] exists because the first state
                // was ruled out above.
                if (s[0].freq >= s[-1].freq) {
                    std::swap(s[0], s[-1]);
                    --s;
                }
            }
            if (s->freq < kMaxFreq - 9) {
                s->freq = static_cast<std::uint8_t>(s->freq + 2);
                c->summFreq = static_cast<std::uint16_t>(c->summFreq + 2);
            }
        }
    }

    // At full order there is no longer context to extend, so only the text successor has to become
    // a real context.
    if (m_orderFall == 0) {
        m_minContext = m_maxContext = CreateSuccessors(true);
        if (m_minContext == nullptr) {
            RestartModel();
            return;
        }
        SetSuccessor(m_foundState, Offset(m_minContext));
        return;
    }

    *m_text++ = m_foundState->symbol;
    // The position after the stored symbol serves as successor for the new states until a real
    // context is built from it.
    std::uint32_t successor = Offset(m_text);
    if (m_text >= m_unitsStart) {
        RestartModel();
        return;
    }

    if (fSuccessor != 0) {
        // An offset not above the text end is a text position, not a context, and has to be
        // converted before it can be used next.
        if (fSuccessor <= successor) {
            Context* cs = CreateSuccessors(false);
            if (cs == nullptr) {
                RestartModel();
                return;
            }
            fSuccessor = Offset(cs);
        }
        // Back at full order, new states point straight to the context. If there are contexts to
        // extend, the byte just stored is not needed and is taken back.
        if (--m_orderFall == 0) {
            successor = fSuccessor;
            if (m_maxContext != m_minContext)
                --m_text;
        }
    } else {
        // Only root symbols not seen since the last restart have no successor; decoding then goes
        // on from the current context.
        SetSuccessor(m_foundState, successor);
        fSuccessor = Offset(m_minContext);
    }

    const unsigned ns = m_minContext->numStats;
    const unsigned s0 = m_minContext->summFreq - ns - (m_foundState->freq - 1u);

    for (Context* c = m_maxContext; c != m_minContext; c = Suffix(c)) {
        const unsigned ns1 = c->numStats;
        if (ns1 != 1) {
            // A unit holds two states, so an even count fills its units. A block of a larger class
            // may still have room: 8 states move from 4 units to a block of 6, while 10 states
            // stay there.
            if ((ns1 & 1) == 0) {
                // The stats array is full: move it to a block one unit larger.
                const unsigned oldNU = ns1 >> 1;
                const unsigned i = U2I(oldNU);
                if (i != U2I(oldNU + 1)) {
                    void* block = AllocUnits(i + 1);
                    if (block == nullptr) {
                        RestartModel();
                        return;
                    }
                    void* oldBlock = Stats(c);
                    std::memcpy(block, oldBlock, U2B(oldNU));
                    InsertNode(oldBlock, i);
                    c->stats = Offset(block);
                }
            }
            c->summFreq = static_cast<std::uint16_t>(c->summFreq + (2 * ns1 < ns ? 1 : 0) +
                2 * ((4 * ns1 <= ns ? 1 : 0) & (c->summFreq <= 8 * ns1 ? 1 : 0)));
        } else {
            auto* s = static_cast<State*>(AllocUnits(0));
            if (s == nullptr) {
                RestartModel();
                return;
            }
            *s = *OneState(c);
            // This overwrites part of the state kept inside the context, so the copy has to come
            // first.
            c->stats = Offset(s);
            // Frequencies below 30 are doubled and higher ones become 120, within kMaxFreq.
            if (s->freq < kMaxFreq / 4 - 1)
                s->freq = static_cast<std::uint8_t>(s->freq << 1);
            else
                s->freq = kMaxFreq - 4;
            c->summFreq = static_cast<std::uint16_t>(s->freq + m_initEsc + (ns > 3 ? 1 : 0));
        }

        // Sets the newcomer's frequency from 1 to 7 by the ratio of cf to sf. With s0 6 and
        // summFreq 10, a found frequency of 1 gives 32 against 16, hence 2; a frequency of 3 gives
        // 96, hence 4.
        std::uint32_t cf = 2 * static_cast<std::uint32_t>(m_foundState->freq) * (c->summFreq + 6u);
        const std::uint32_t sf = s0 + c->summFreq;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf ? 1u : 0u) + (cf >= 4 * sf ? 1u : 0u);
            c->summFreq = static_cast<std::uint16_t>(c->summFreq + 3);
        } else {
            cf = 4 + (cf >= 9 * sf ? 1u : 0u) + (cf >= 12 * sf ? 1u : 0u) + (cf >= 15 * sf ? 1u : 0u);
            c->summFreq = static_cast<std::uint16_t>(c->summFreq + cf);
        }
        State* s = Stats(c) + ns1;
        SetSuccessor(s, successor);
        s->symbol = m_foundState->symbol;
        s->freq = static_cast<std::uint8_t>(cf);
        c->numStats = static_cast<std::uint16_t>(ns1 + 1);
    }
    m_maxContext = m_minContext = Ctx(fSuccessor);
}

// Halves the frequencies of the current context, with the found state moved to the front and the
// rest kept in descending order. Arrays may shrink or move, so m_foundState is set anew and older
// State pointers must not be used.
void PpmdModel::Rescale()
{
    State* stats = Stats(m_minContext);
    State* s = m_foundState;
    {
        const State found = *s;
        for (; s != stats; --s)
            s[0] = s[-1];
        *s = found;
    }
    // Taken before the extra 4 is added, because summFreq does not include it. After the loop has
    // subtracted the other frequencies, only the escape share is left.
    unsigned escFreq = m_minContext->summFreq - s->freq;
    s->freq = static_cast<std::uint8_t>(s->freq + 4);
    // Rounds up while below full order, so no symbol falls to 0. At full order a frequency of 1
    // becomes 0 and the symbol is dropped.
    const unsigned adder = m_orderFall != 0 ? 1 : 0;
    s->freq = static_cast<std::uint8_t>((s->freq + adder) >> 1);
    unsigned sumFreq = s->freq;

    unsigned i = m_minContext->numStats - 1u;
    do {
        escFreq -= (++s)->freq;
        s->freq = static_cast<std::uint8_t>((s->freq + adder) >> 1);
        sumFreq += s->freq;
        if (s[0].freq > s[-1].freq) {
            State* s1 = s;
            const State moved = *s1;
            do {
                s1[0] = s1[-1];
            } while (--s1 != stats && moved.freq > s1[-1].freq);
            *s1 = moved;
        }
    } while (--i != 0);

    // The order is descending, so symbols that fell to 0 are all at the end; each one dropped adds
    // 1 to the escape share.
    if (s->freq == 0) {
        const unsigned numStats = m_minContext->numStats;
        do {
            ++i;
        } while ((--s)->freq == 0);
        escFreq += i;
        m_minContext->numStats = static_cast<std::uint16_t>(m_minContext->numStats - i);
        if (m_minContext->numStats == 1) {
            State first = *stats;
            // Scales the survivor down together with the escape share: 60 with an escape of 5
            // becomes 30 with 2, then 15 with 1.
            do {
                first.freq = static_cast<std::uint8_t>(first.freq - (first.freq >> 1));
                escFreq >>= 1;
            } while (escFreq > 1);
            // The survivor was copied to first, since freeing the array overwrites its start, and
            // setting the inner state overwrites the stats offset.
            InsertNode(stats, U2I((numStats + 1) >> 1));
            m_foundState = OneState(m_minContext);
            *m_foundState = first;
            return;
        }
        const unsigned n0 = (numStats + 1) >> 1;
        const unsigned n1 = (m_minContext->numStats + 1u) >> 1;
        if (n0 != n1)
            m_minContext->stats = Offset(ShrinkUnits(stats, n0, n1));
    }
    // The escape share is halved too, rounding up, so it does not vanish.
    m_minContext->summFreq = static_cast<std::uint16_t>(sumFreq + escFreq - (escFreq >> 1));
    m_foundState = Stats(m_minContext);
}

// Estimates the escape frequency for a context in which numMasked symbols are already ruled out;
// at least one must remain.
PpmdModel::See* PpmdModel::MakeEscFreq(unsigned numMasked, std::uint32_t* escFreq)
{
    const unsigned numStats = m_minContext->numStats;
    // With all 256 symbols present, no escape to a new symbol is needed, so a fixed frequency of 1
    // is enough.
    if (numStats == 256) {
        *escFreq = 1;
        return &m_dummySee;
    }
    const unsigned nonMasked = numStats - numMasked;
    // The row follows the number of symbols left; the column joins three yes-or-no tests as bits 0
    // to 2 with m_hiBitsFlag as bit 3, 16 columns in all.
    See* see = m_see[m_ns2Indx[nonMasked - 1]] +
        (nonMasked < static_cast<unsigned>(Suffix(m_minContext)->numStats) - numStats ? 1 : 0) +
        2 * (m_minContext->summFreq < 11 * numStats ? 1 : 0) + 4 * (numMasked > nonMasked ? 1 : 0) + m_hiBitsFlag;
    const unsigned r = static_cast<unsigned>(see->summ) >> see->shift;
    // Takes the mean out of the sum; DecodeSymbol adds the actual total back if another escape
    // follows. The result is raised to at least 1 so that an escape can still be coded.
    see->summ = static_cast<std::uint16_t>(see->summ - r);
    *escFreq = r + (r == 0 ? 1 : 0);
    return see;
}

void PpmdModel::NextContext()
{
    // The quick path holds only at full order with a successor above the text, which is then a
    // real context. Otherwise UpdateModel has to build or extend contexts.
    Context* c = Ctx(Successor(m_foundState));
    if (m_orderFall == 0 && reinterpret_cast<std::uint8_t*>(c) > m_text)
        m_minContext = m_maxContext = c;
    else
        UpdateModel();
}

// For a symbol that is not first in its context, so s[-1] exists.
void PpmdModel::Update1()
{
    State* s = m_foundState;
    s->freq = static_cast<std::uint8_t>(s->freq + 4);
    m_minContext->summFreq = static_cast<std::uint16_t>(m_minContext->summFreq + 4);
    if (s[0].freq > s[-1].freq) {
        std::swap(s[0], s[-1]);
        m_foundState = --s;
        // Tested only after a swap: a state that does not pass its neighbour, itself at most
        // kMaxFreq, cannot be above the limit.
        if (s->freq > kMaxFreq)
            Rescale();
    }
    NextContext();
}

void PpmdModel::Update1_0()
{
    // Compared before both values grow: the first symbol counts as a success only with more than
    // half of summFreq, such as 6 of 10.
    m_prevSuccess = 2u * m_foundState->freq > m_minContext->summFreq ? 1 : 0;
    m_runLength += static_cast<std::int32_t>(m_prevSuccess);
    m_minContext->summFreq = static_cast<std::uint16_t>(m_minContext->summFreq + 4);
    m_foundState->freq = static_cast<std::uint8_t>(m_foundState->freq + 4);
    if (m_foundState->freq > kMaxFreq)
        Rescale();
    NextContext();
}

void PpmdModel::UpdateBin()
{
    // The cap keeps freq - 1 within the 128 rows of m_binSumm.
    if (m_foundState->freq < 128)
        ++m_foundState->freq;
    m_prevSuccess = 1;
    ++m_runLength;
    NextContext();
}

void PpmdModel::Update2()
{
    m_minContext->summFreq = static_cast<std::uint16_t>(m_minContext->summFreq + 4);
    m_foundState->freq = static_cast<std::uint8_t>(m_foundState->freq + 4);
    if (m_foundState->freq > kMaxFreq)
        Rescale();
    // An escape ends the run. UpdateModel is called directly because m_orderFall is above 0 here,
    // so the contexts passed over must learn the symbol.
    m_runLength = m_initRL;
    UpdateModel();
}

std::uint16_t* PpmdModel::BinSumm()
{
    State* s = OneState(m_minContext);
    // Uses the previously decoded symbol, so it must run before DecodeSymbol changes m_foundState;
    // MakeEscFreq reads the flag again after an escape.
    m_hiBitsFlag = m_hb2Flag[m_foundState->symbol];
    // Bit 0 of the column is m_prevSuccess, bits 1 and 2 the suffix size group, bit 3 the previous
    // symbol, bit 4 the predicted one, and bit 5 is set while m_runLength is negative.
    return &m_binSumm[s->freq - 1][m_prevSuccess + m_ns2BSIndx[Suffix(m_minContext)->numStats - 1] + m_hiBitsFlag +
        2 * m_hb2Flag[s->symbol] + ((m_runLength >> 26) & 0x20)];
}

// Decodes in the current context and, on each escape, in shorter ones with the symbols already
// ruled out masked. Returns the symbol from 0 to 255, -1 for an escape from the root, or -2 when
// the threshold lies outside the context's total.
int PpmdModel::DecodeSymbol(PpmdRangeDecoder& rc)
{
    // charMask[sym] is 0xFF while sym may still be coded, 0 once a context ruled it out.
    std::uint8_t charMask[256];

    if (m_minContext->numStats != 1) {
        State* s = Stats(m_minContext);
        const std::uint32_t count = rc.GetThreshold(m_minContext->summFreq);
        std::uint32_t hiCnt = s->freq;
        if (count < hiCnt) {
            rc.Decode(0, s->freq);
            m_foundState = s;
            // Saved first, because the update may reorder, move or discard the states s points
            // into.
            const std::uint8_t symbol = s->symbol;
            Update1_0();
            return symbol;
        }
        m_prevSuccess = 0;
        unsigned i = m_minContext->numStats - 1u;
        do {
            if ((hiCnt += (++s)->freq) > count) {
                rc.Decode(hiCnt - s->freq, s->freq);
                m_foundState = s;
                const std::uint8_t symbol = s->symbol;
                Update1();
                return symbol;
            }
        } while (--i != 0);
        if (count >= m_minContext->summFreq)
            return -2;
        m_hiBitsFlag = m_hb2Flag[m_foundState->symbol];
        // The escape takes the range above the symbols' total, up to summFreq.
        rc.Decode(hiCnt, m_minContext->summFreq - hiCnt);
        std::memset(charMask, 0xFF, sizeof(charMask));
        charMask[s->symbol] = 0;
        i = m_minContext->numStats - 1u;
        do {
            charMask[(--s)->symbol] = 0;
        } while (--i != 0);
    } else {
        std::uint16_t* prob = BinSumm();
        if (rc.DecodeBit(*prob) == 0) {
            *prob = static_cast<std::uint16_t>(*prob + (1u << kIntBits) - GetMean(*prob));
            m_foundState = OneState(m_minContext);
            const std::uint8_t symbol = m_foundState->symbol;
            UpdateBin();
            return symbol;
        }
        *prob = static_cast<std::uint16_t>(*prob - GetMean(*prob));
        // The probability stays below kBinScale, so the index is at most 15. UpdateModel adds this
        // value to summFreq when a one-symbol context gets its array.
        m_initEsc = kExpEscape[*prob >> 10];
        std::memset(charMask, 0xFF, sizeof(charMask));
        charMask[OneState(m_minContext)->symbol] = 0;
        m_prevSuccess = 0;
    }

    for (;;) {
        State* ps[256];
        const unsigned numMasked = m_minContext->numStats;
        do {
            ++m_orderFall;
            if (m_minContext->suffix == 0)
                return -1;
            // Suffixes hold at least the same symbols, so one with an equal count has nothing left
            // to code and is passed over. m_orderFall counts these steps too.
            m_minContext = Suffix(m_minContext);
        } while (m_minContext->numStats == numMasked);

        std::uint32_t hiCnt = 0;
        State* s = Stats(m_minContext);
        const unsigned num = m_minContext->numStats - numMasked;
        unsigned i = 0;
        // Stops after num unmasked states, which must exist because the masked symbols are all in
        // this context.
        do {
            if (charMask[s->symbol] != 0) {
                hiCnt += s->freq;
                ps[i++] = s;
            }
            ++s;
        } while (i != num);

        std::uint32_t freqSum;
        See* see = MakeEscFreq(numMasked, &freqSum);
        freqSum += hiCnt;
        const std::uint32_t count = rc.GetThreshold(freqSum);

        if (count < hiCnt) {
            State** pps = ps;
            for (hiCnt = 0; (hiCnt += (*pps)->freq) <= count; ++pps) {}
            s = *pps;
            rc.Decode(hiCnt - s->freq, s->freq);
            // Doubling the sum while raising the shift keeps the mean but makes it adapt more
            // slowly. At shift 3 the next count is 24 and the shift becomes 4; at kPeriodBits this
            // ends.
            if (see->shift < kPeriodBits && --see->count == 0) {
                see->summ = static_cast<std::uint16_t>(see->summ << 1);
                see->count = static_cast<std::uint8_t>(3 << see->shift++);
            }
            m_foundState = s;
            const std::uint8_t symbol = s->symbol;
            Update2();
            return symbol;
        }
        if (count >= freqSum)
            return -2;
        rc.Decode(hiCnt, freqSum - hiCnt);
        see->summ = static_cast<std::uint16_t>(see->summ + freqSum);
        // Only the states gathered in this round need masking; the others already are.
        do {
            charMask[ps[--i]->symbol] = 0;
        } while (i != 0);
    }
}

}  // namespace rarengine
