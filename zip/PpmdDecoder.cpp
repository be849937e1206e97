// SPDX-License-Identifier: GPL-3.0-or-later
// PPMd entries (method 98): two bytes of parameters, then the range-coded
// symbols, ended by the model's end mark. The parameters give the model order,
// its memory in MiB and what to do when that memory is full; the memory is
// weighed against the limit before it is taken.
//
// Input is copied into a buffer of its own. A symbol that needs more bytes
// than are there is undone and decoded again once more input has come, so the
// decoder can stop between any two symbols.
#include "EntryDecoder.h"
#include "PpmdVariantI.h"
#include "ZipFormat.h"

namespace zipdetail {

namespace {

constexpr std::size_t INPUT_SIZE = 64 * 1024;  // far more than one symbol ever needs
constexpr std::size_t HEADER_SIZE = 2;
constexpr std::size_t RANGE_START_SIZE = 4;

class PpmdDecoder final : public EntryDecoder {
public:
    explicit PpmdDecoder(const DecoderLimits& limits)
        : m_limits(limits), m_input(std::make_unique_for_overwrite<std::uint8_t[]>(INPUT_SIZE))
    {
    }

    Status Decode(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed, std::uint8_t* out,
        std::size_t outSize, std::size_t* produced) override
    {
        *consumed = *produced = 0;
        if (m_phase == Phase::Ended || m_phase == Phase::Failed || m_phase == Phase::TooLarge)
            return Finished();
        *consumed = RefillInput(m_input.get(), INPUT_SIZE, &m_inPos, &m_inEnd, in, inSize);
        if (m_phase == Phase::Header)
            Start();
        if (m_phase == Phase::RangeStart) {
            m_rc.SetInput(m_input.get() + m_inPos, m_input.get() + m_inEnd);
            if (m_rc.Start()) {
                m_inPos += RANGE_START_SIZE;
                m_phase = Phase::Symbols;
            }
        }
        if (m_phase == Phase::Symbols)
            DecodeSymbols(out, outSize, produced);
        return Finished();
    }

private:
    enum class Phase { Header, RangeStart, Symbols, Ended, Failed, TooLarge };

    Status Finished() const
    {
        switch (m_phase) {
        case Phase::Ended:
            return Status::End;
        case Phase::Failed:
            return Status::Error;
        case Phase::TooLarge:
            return Status::TooLarge;
        default:
            return Status::Progress;
        }
    }

    void Start()
    {
        if (m_inEnd - m_inPos < HEADER_SIZE)
            return;
        const unsigned parameters = Get16(m_input.get() + m_inPos);
        m_inPos += HEADER_SIZE;
        const unsigned order = (parameters & 0x0F) + 1;
        const std::uint32_t memory = (((parameters >> 4) & 0xFF) + 1) << 20;
        const unsigned restore = parameters >> 12;
        // Restore method 2 (freeze the model) is defined but no writer uses it.
        if (order < PpmdVariantI::MIN_ORDER || restore > 1) {
            m_phase = Phase::Failed;
            return;
        }
        if (memory > m_limits.memoryLimit || !m_model.Allocate(memory)) {
            m_phase = Phase::TooLarge;
            return;
        }
        m_model.Init(order, restore == 0 ? PpmdVariantI::Restore::Restart : PpmdVariantI::Restore::CutOff);
        m_phase = Phase::RangeStart;
    }

    void DecodeSymbols(std::uint8_t* out, std::size_t outSize, std::size_t* produced)
    {
        m_rc.SetInput(m_input.get() + m_inPos, m_input.get() + m_inEnd);
        std::size_t n = 0;
        while (n < outSize) {
            const int symbol = m_model.DecodeSymbol(m_rc);
            if (symbol >= 0) {
                out[n++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            if (symbol == PpmdVariantI::END_MARK)
                m_phase = Phase::Ended;
            else if (symbol == PpmdVariantI::DAMAGED)
                m_phase = Phase::Failed;
            break;  // or NEED_INPUT: the model is as it was before the symbol
        }
        m_inPos = static_cast<std::size_t>(m_rc.Next() - m_input.get());
        *produced = n;
    }

    DecoderLimits m_limits;
    std::unique_ptr<std::uint8_t[]> m_input;
    std::size_t m_inPos = 0;
    std::size_t m_inEnd = 0;
    Phase m_phase = Phase::Header;
    PpmdRangeDecoder m_rc;
    PpmdVariantI m_model;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakePpmdDecoder(const DecoderLimits& limits)
{
    return std::make_unique<PpmdDecoder>(limits);
}

}  // namespace zipdetail
