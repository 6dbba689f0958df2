/*
 * Holds a photo's global parameter values and its list of masks, and sends each read or write to
 * one or the other by the edit target. RAW development and geometry parameters always go to the
 * global values; others go to the target mask, which then applies its kind's rules. The mask list
 * is kept within maximumMaskCount when building, appending and resynchronising kinds. Reduced
 * parameter sets are derived from these values for the rendering pipeline and the lookup tables.
 */
#include "model/photo_parameters.hpp"

#include "platform/text/hash_combine.hpp"

#include <algorithm>

namespace sorvin {

using P = PhotoParameter;

PhotoParameters::PhotoParameters(const std::vector<MaskKind>& maskKinds) {
    // Kinds past maximumMaskCount are dropped, and each mask starts with empty stored values.
    const std::size_t count = std::min(maskKinds.size(), maximumMaskCount);
    masks.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        masks.push_back(PhotoMask{maskKinds[i], {}});
}

const PhotoMask* PhotoParameters::maskAt(ParameterEditTarget target) const {
    const auto index = target.maskIndex();
    // None for the global target, a negative index, or an index past the end.
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= masks.size()) return nullptr;
    return &masks[static_cast<std::size_t>(*index)];
}

// Parameters that only ever live in the global values, whatever the target says.
static bool isGlobalOnly(PhotoParameter p) {
    return ParameterCatalog::isRawDevelopmentParameter(p) || ParameterCatalog::isGeometryParameter(p);
}

int PhotoParameters::value(PhotoParameter p, ParameterEditTarget target,
                           const MaskKindCatalog& catalog) const {
    if (target.isGlobal() || isGlobalOnly(p)) return values[p];
    const PhotoMask* mask = maskAt(target);
    // A target mask that does not exist reads as the catalogue default.
    return mask ? mask->value(p, catalog) : ParameterCatalog::defaultValue(p);
}

void PhotoParameters::setValue(std::int64_t value, PhotoParameter p, ParameterEditTarget target,
                               const MaskKindCatalog& catalog) {
    if (target.isGlobal() || isGlobalOnly(p)) {
        values.set(p, value);
        return;
    }
    if (const PhotoMask* mask = maskAt(target)) {
        // maskAt returns a const pointer, so its offset into masks recovers the index of the
        // mutable element. A write to a missing mask is dropped.
        masks[static_cast<std::size_t>(mask - masks.data())].setValue(value, p, catalog);
    }
}

std::optional<int> PhotoParameters::appendMask(const MaskKind& kind, const MaskKindCatalog& catalog) {
    // A full list or a kind the catalogue does not know adds nothing. Otherwise the new mask's
    // index is returned, for example 2 after two existing masks.
    if (masks.size() >= maximumMaskCount) return std::nullopt;
    if (!catalog.definition(kind)) return std::nullopt;
    masks.push_back(PhotoMask{kind, {}});
    return static_cast<int>(masks.size()) - 1;
}

std::vector<MaskKind> PhotoParameters::maskKinds() const {
    std::vector<MaskKind> kinds;
    kinds.reserve(masks.size());
    for (const auto& mask : masks)
        kinds.push_back(mask.kind);
    return kinds;
}

void PhotoParameters::synchronizeMaskKinds(const std::vector<MaskKind>& kinds) {
    const std::size_t count = std::min(kinds.size(), maximumMaskCount);
    std::vector<PhotoMask> synchronized;
    synchronized.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A mask keeps its values only when the kind at the same position is unchanged; any other
        // position gets a fresh mask. So kinds [A, B, C] synced to [A, C] keep A but reset the C
        // mask.
        if (i < masks.size() && masks[i].kind == kinds[i]) {
            synchronized.push_back(std::move(masks[i]));
        } else {
            synchronized.push_back(PhotoMask{kinds[i], {}});
        }
    }
    masks = std::move(synchronized);
}

PhotoParameters PhotoParameters::sanitized(bool allowsRawDevelopment) const {
    PhotoParameters copy = *this;
    // Without RAW development, the RAW-only values go back to their defaults in the copy; this
    // object is left untouched.
    if (!allowsRawDevelopment) {
        for (PhotoParameter p : ParameterCatalog::rawDevelopmentParameters())
            copy.values.reset(p);
    }
    return copy;
}

PhotoParameters PhotoParameters::pipelineParameters(ParameterEditTarget target,
                                                    const MaskKindCatalog& catalog) const {
    // Only the global adjustment values are copied into a fresh set.
    if (target.isGlobal()) {
        PhotoParameters flat;
        for (PhotoParameter p : ParameterCatalog::adjustmentParameters())
            flat.setValue(values[p], p);
        return flat;
    }
    const PhotoMask* mask = maskAt(target);
    return mask ? mask->pipelineParameters(catalog) : PhotoParameters();
}

bool PhotoParameters::usesDetailStage() const {
    for (P p : {P::texture, P::clarity, P::dehaze, P::sharpen_amount, P::noise_luminance_amount,
                P::noise_color_amount}) {
        if (values[p] != 0) return true;
    }
    return false;
}

bool PhotoParameters::usesPointCurveStage() const {
    // This loop relies on the point-curve parameters being contiguous in catalogue order, from
    // curve_point_rgb_0 to curve_point_blue_4.
    for (int i = ParameterCatalog::index(P::curve_point_rgb_0);
         i <= ParameterCatalog::index(P::curve_point_blue_4); ++i) {
        if (!values.isDefault(static_cast<P>(i))) return true;
    }
    return false;
}

bool PhotoParameters::usesToneCurve() const {
    for (P p : {P::curve_shadows, P::curve_darks, P::curve_lights, P::curve_highlights}) {
        if (values[p] != 0) return true;
    }
    return usesPointCurveStage();
}

PhotoParameters PhotoParameters::lookupTableValues() const {
    PhotoParameters reduced;
    for (P p :
         {P::exposure, P::contrast, P::highlights, P::shadows, P::white_level, P::black_level, P::temperature,
          P::tint, P::curve_gamma, P::curve_shadows, P::curve_darks, P::curve_lights, P::curve_highlights}) {
        reduced.setValue(values[p], p);
    }
    for (int i = ParameterCatalog::index(P::curve_point_rgb_0);
         i <= ParameterCatalog::index(P::curve_point_blue_4); ++i) {
        reduced.setValue(values[static_cast<P>(i)], static_cast<P>(i));
    }
    return reduced;
}

std::optional<std::string> PhotoParameters::maskDisplayName(int index, const MaskKindCatalog& catalog) const {
    if (index < 0 || static_cast<std::size_t>(index) >= masks.size()) return std::nullopt;
    const MaskKind& kind = masks[static_cast<std::size_t>(index)].kind;
    const auto* definition = catalog.definition(kind);
    if (!definition) return std::nullopt;
    // The number counts masks of the same kind up to and including this one. For example, kinds
    // [circle, linear, circle] give the third mask the number 2.
    const auto number = std::count_if(masks.begin(), masks.begin() + index + 1,
                                      [&](const PhotoMask& mask) { return mask.kind == kind; });
    return definition->displayName + std::to_string(number);
}

std::size_t PhotoParameters::hash() const {
    std::size_t seed = values.hash();
    // Masks are combined in list order, so reordering them changes the hash.
    for (const auto& mask : masks)
        hashCombine(seed, mask);
    return seed;
}

} // namespace sorvin
