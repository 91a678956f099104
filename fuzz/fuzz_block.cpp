// The common-block decoder over any bytes: it refuses or decodes, and what
// it decodes encodes to a form that decodes to the same block.
#include <string>
#include <vector>

#include "common/chain.h"
#include "fuzz/fuzz.h"

// Checks the block decoder and encoder against each other, starting from a filled block and a
// default one. Input that is refused ends the run at once. Accepted input is encoded, decoded into
// a fresh block and envelope, and encoded again.
const std::vector<std::string>& QxFuzzSeeds()
{
    static const std::vector<std::string> seeds = [] {
        qx::ChainCommon b;
        b.WorkDate = "123126";
        b.SecurityCode = "ABC";
        b.TerminalNumber = "3";
        b.TimingFactor = 2.5;
        return std::vector<std::string>{qx::EncodeCommonBlock(b, "QXMSLT", "QXPC", "ab\r", "x.cpp"),
                                        qx::EncodeCommonBlock(qx::ChainCommon{}, "")};
    }();
    return seeds;
}

int QxFuzzOne(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qx::ChainCommon b;
    qx::BlockEnvelope e;
    if (!qx::DecodeCommonBlock(bytes, b, &e)) return 0;
    // The first encoding, not the raw input, is the reference: input may be accepted without being
    // in the encoder's own form.
    const std::string once = qx::EncodeCommonBlock(b, e.caller, e.missing, e.pendingInput, e.errorSource);
    qx::ChainCommon b2;
    qx::BlockEnvelope e2;
    qxfuzz::Require(qx::DecodeCommonBlock(once, b2, &e2), "an encoded block decodes");
    // Comparing the bytes covers block and envelope together, without a list of fields to maintain
    // here.
    qxfuzz::Require(qx::EncodeCommonBlock(b2, e2.caller, e2.missing, e2.pendingInput, e2.errorSource) == once,
                    "a block survives a second crossing byte for byte");
    return 0;
}
