/*
 * Implements FilterbankDatabase's lookups over four fixed bank maps, one per supported (effect,
 * channel) pair. findBanks is the single router from a pair to its map and returns null for any
 * other pair, which each caller turns into a CicSignal. Adding stores a bank under its identifier
 * and may record it as the pair's default. Selecting checks that the identifier is present before
 * it returns a reference into the map.
 */
#include "datasets/cicFilterbankDatabase.h"

#include "cicFilterSelection.h"
#include "error/cicExceptions.h"

namespace camera_image_core {

namespace {

// Formats a pair for error messages, e.g. effect 2, channel 1 as "2,1".
std::string pairText(int effect, int channel)
{
    return std::to_string(effect) + "," + std::to_string(channel);
}

} // namespace

const FilterbankDatabase::BankMap* FilterbankDatabase::findBanks(int effect, int channel) const
{
    // Reuses the non-const router. That overload only returns a pointer and changes nothing.
    return const_cast<FilterbankDatabase*>(this)->findBanks(effect, channel);
}

FilterbankDatabase::BankMap* FilterbankDatabase::findBanks(int effect, int channel)
{
    if (effect == FilterEffectTexture && channel == ColorSpaceChannelLuma) {
        return &m_textureLuma;
    }
    if (effect == FilterEffectTexture && channel == ColorSpaceChannelChroma) {
        return &m_textureChroma;
    }
    if (effect == FilterEffectSmooth && channel == ColorSpaceChannelLuma) {
        return &m_smoothLuma;
    }
    if (effect == FilterEffectSmooth && channel == ColorSpaceChannelChroma) {
        return &m_smoothChroma;
    }
    return nullptr;
}

void FilterbankDatabase::addFilterbankData(int effect, int channel, const FilterbankData& bank, bool isDefault)
{
    BankMap* banks = findBanks(effect, channel);
    if (!banks) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Attempting to load filterbank data of unsupported (Effect,Color Space Channel): (" +
                            pairText(effect, channel) + ")");
    }
    (*banks)[bank.id] = bank;
    // Only a default-flagged add sets the default, and the latest such add wins. A later
    // non-default bank with the same identifier still replaces the stored bank.
    if (isDefault) {
        m_defaultIds[{effect, channel}] = bank.id;
    }
}

bool FilterbankDatabase::isValidFilterbankId(int effect, int channel, const std::string& id) const
{
    const BankMap* banks = findBanks(effect, channel);
    if (!banks) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Unsupported (Effect,Color Space Channel) pair for filterbank data: (" +
                            pairText(effect, channel) + ")");
    }
    // An unsupported pair has already thrown above, so false here means only that the identifier
    // is absent.
    return banks->contains(id);
}

const FilterbankData& FilterbankDatabase::selectFilterbankData(int effect, int channel, const std::string& id) const
{
    // Checked first, so an empty identifier gets code 3 even for an unsupported pair.
    if (id.empty()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Empty string for the filterbank ID.");
    }
    if (!isValidFilterbankId(effect, channel, id)) {
        throw CicSignal(
            ErrorCodeDataMissing, CIC_LOCATION,
            "No filterbank loaded matching the following filter criteria (Effect,Color Space Channel,ID): (" +
                pairText(effect, channel) + "," + id + ")");
    }
    // The pair passed the identifier test, so it has a map.
    const BankMap* banks = findBanks(effect, channel);
    const auto found = banks->find(id);
    // Guards the lookup that contains() has just vouched for.
    if (found == banks->end()) {
        throw CicSignal(ErrorCodeInternalError, CIC_LOCATION,
                        "Programming error in FilterbankDatabase::selectFilterbankData().");
    }
    // The reference points into the map. A later add with the same identifier overwrites the bank
    // it refers to.
    return found->second;
}

std::string FilterbankDatabase::getDefaultFilterbankId(int effect, int channel) const
{
    // An unsupported pair never gets a default, so it also ends here with the internal-error code.
    const auto found = m_defaultIds.find({effect, channel});
    if (found == m_defaultIds.end()) {
        throw CicSignal(ErrorCodeInternalError, CIC_LOCATION,
                        "Programming error: No default filterbank has been loaded before use for the following filter "
                        "criteria (Effect,Color Space Channel,ID): (" +
                            pairText(effect, channel) + ")");
    }
    return found->second;
}

} // namespace camera_image_core
