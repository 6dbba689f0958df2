/*
 * Reads and writes the user's parameter presets as one JSON document inside the preferences.
 * presetsIn checks a stored text with readableDocument, then turns each of the first 20 elements
 * into a preset through presetFrom. presetFrom first works out the mask kinds from the object's
 * keys, then resolves each key to a parameter and value. change runs inside the defaults store's
 * edit: it reparses the stored list, backs up a text it cannot read, applies the caller's edit,
 * and writes the result back through jsonString. save is change with an edit that replaces the
 * whole list.
 */
#include "persistence/parameter_preset_store.hpp"

#include "model/mask_kind_catalog.hpp"
#include "model/photo_parameter.hpp"
#include "persistence/parameter_preset_name.hpp"
#include "persistence/preference_key.hpp"
#include "persistence/selection_json_value.hpp"
#include "platform/text/json_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace sorvin {

namespace {

using Json = nlohmann::json;
using SelectionJSONValue::exactInteger;
using SelectionJSONValue::member;

// A document whose maskScale is not exactly this integer is read on the older, ten times smaller
// circular mask centre scale; jsonString always writes 1000.
constexpr std::int64_t currentMaskScale = 1000;
// Only a document whose version is exactly this integer is read; any other version counts as
// unreadable, and change backs it up before replacing it.
constexpr std::int64_t currentVersion = 1;
// Keys of parameters that no longer exist; a preset made only of them applies nothing.
constexpr std::array<std::string_view, 6> removedParameterKeys = {"cRd", "cRl", "cGd", "cGl", "cBd", "cBl"};

// The parsed text when it is a preset document we can read; none otherwise.
std::optional<Json> readableDocument(const std::string& text) {
    // With allow_exceptions false, bad text gives a discarded value instead of throwing, and the
    // object test below refuses that value.
    Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) return std::nullopt;
    if (exactInteger(member(root, "version")) != currentVersion) return std::nullopt;
    const Json* presets = member(root, "presets");
    if (!presets || !presets->is_array()) return std::nullopt;
    return root;
}

// A stored value that is not text also counts as unreadable, so change backs it up as well.
bool isReadable(const DefaultsValue& stored) {
    return stored.text() && readableDocument(*stored.text()).has_value();
}

// The mask kinds named by the keys of one stored parameter object. Keys "C0.…", "L1.…" give the
// kind at each index (the first key met for an index wins), and the indices must run from 0 without
// a gap. Texts without indexed keys used "C.…", "L.…": one mask per kind named, in catalogue order.
std::vector<MaskKind> maskKinds(const Json& object, const MaskKindCatalog& catalog) {
    // One slot for each possible mask index; a null slot is an index that no key named.
    std::array<const MaskKind*, maximumMaskCount> indexed{};
    bool anyIndexed = false;
    for (const auto& [key, value] : object.items()) {
        // The part before the first dot, e.g. head "L02" of a key "L02.x", gives symbol 'L' and
        // digits "02".
        const std::string_view head = std::string_view(key).substr(0, key.find('.'));
        // A one-character head is the unindexed "C." form, which is left for the second pass
        // below.
        if (head.size() < 2) continue;
        const auto* definition = catalog.definitionForStorageSymbol(head.front());
        if (!definition) continue;
        const std::string_view digits = head.substr(1);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        // Leading zeros are ignored: "02" gives index 2 and "000" gives 0. A key with more than
        // one significant digit, or with a digit not below maximumMaskCount, is skipped.
        const auto first = digits.find_first_not_of('0');
        const std::string_view significant = first == std::string_view::npos ? "0" : digits.substr(first);
        if (significant.size() != 1 || significant.front() - '0' >= static_cast<int>(maximumMaskCount))
            continue;
        const auto index = static_cast<std::size_t>(significant.front() - '0');
        // Any indexed key, even one that loses to an earlier key for the same index, switches the
        // whole object to the indexed reading.
        anyIndexed = true;
        if (!indexed[index]) indexed[index] = &definition->kind;
    }

    std::vector<MaskKind> kinds;
    if (anyIndexed) {
        std::size_t count = 0;
        while (count < indexed.size() && indexed[count])
            kinds.push_back(*indexed[count++]);
        // A used index after the first gap, e.g. indices 0 and 2 without 1, makes the whole object
        // give no masks at all.
        for (std::size_t i = count; i < indexed.size(); ++i)
            if (indexed[i]) return {};
        return kinds;
    }
    for (const auto& definition : catalog.definitions) {
        const std::string prefix = std::string(1, definition.storageSymbol) + ".";
        bool present = false;
        for (const auto& [key, value] : object.items())
            present = present || key.starts_with(prefix);
        // Each kind counts once, however many keys start with its symbol, and kinds beyond
        // maximumMaskCount are dropped.
        if (present && kinds.size() < maximumMaskCount) kinds.push_back(definition.kind);
    }
    return kinds;
}

// A stored number as a parameter value: rounded half away from zero, refused (not clamped) outside
// the parameter's range. Older texts kept circular mask centres ten times smaller.
std::optional<int> parameterValue(const Json& value, PhotoParameter parameter, bool usesCurrentMaskScale) {
    if (!value.is_number()) return std::nullopt; // Booleans are not numbers here
    double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    const bool isCentre = parameter == PhotoParameter::circular_mask_center_x ||
                          parameter == PhotoParameter::circular_mask_center_y;
    // E.g. an older centre stored as 12.5 becomes 125 before rounding.
    if (isCentre && !usesCurrentMaskScale) number *= 10;
    // std::round goes half away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(number);
    if (rounded < ParameterCatalog::minimum(parameter) || rounded > ParameterCatalog::maximum(parameter))
        return std::nullopt;
    return static_cast<int>(rounded);
}

ParameterPreset presetFrom(std::string name, const Json& object, bool usesCurrentMaskScale) {
    const auto& catalog = MaskKindCatalog::current();
    const auto kinds = maskKinds(object, catalog);
    ParameterPreset preset{std::move(name), PhotoParameters(kinds), true};
    bool anyResolved = false;
    bool anyObsolete = false;
    for (const auto& [key, value] : object.items()) {
        if (std::find(removedParameterKeys.begin(), removedParameterKeys.end(), key) !=
            removedParameterKeys.end())
            anyObsolete = true;
        // Current keys are tried first, then older spellings. A key that neither lookup resolves
        // is skipped and does not count as resolved.
        auto resolved = PhotoParameters::storageKey(key, kinds, catalog, true);
        if (!resolved) resolved = PhotoParameters::legacyStorageKey(key, kinds, true, catalog);
        if (!resolved) continue;
        anyResolved = true;
        // A key that resolves but whose value is refused still counts as resolved, so the preset
        // keeps applying.
        if (auto number = parameterValue(value, resolved->parameter, usesCurrentMaskScale))
            preset.parameters.setValue(*number, resolved->parameter, resolved->target, catalog);
    }
    // A preset applies nothing only when no key resolved and at least one key was a removed one.
    // An empty parameters object still applies. change drops presets that apply nothing.
    preset.appliesParameters = anyResolved || !anyObsolete;
    return preset;
}

} // namespace

void ParameterPresetStore::save(const std::vector<ParameterPreset>& presets) {
    // The list is captured by value, so each run of the edit on a stored list gives the same
    // result.
    change([presets](std::vector<ParameterPreset>& stored) { stored = presets; });
}

void ParameterPresetStore::change(std::function<void(std::vector<ParameterPreset>&)> edit) {
    defaults_.edit([edit = std::move(edit)](DefaultsStore::Dictionary& values) {
        const auto stored = values.find(PreferenceKey::presets);
        std::vector<ParameterPreset> presets;
        if (stored != values.end()) {
            presets = presetsIn(stored->second.text());
            // The unreadable value is copied to backupKey before the list is overwritten below. A
            // later unreadable text replaces an earlier backup; a readable one leaves the backup
            // alone.
            if (!isReadable(stored->second)) values.insert_or_assign(std::string(backupKey), stored->second);
        }
        edit(presets);
        // Presets that apply nothing do not use up one of the 20 places. E.g. of 25 presets with 3
        // inert ones, the first 20 of the other 22 are kept.
        std::vector<ParameterPreset> kept;
        for (const auto& preset : presets) {
            if (kept.size() == maxPresets) break;
            if (preset.appliesParameters) kept.push_back(preset);
        }
        values.insert_or_assign(std::string(PreferenceKey::presets), jsonString(kept));
    });
}

ParameterPresetLoadResult ParameterPresetStore::load() const {
    // No stored text gives an empty list, through presetsIn's null case.
    const auto text = defaults_.string(PreferenceKey::presets);
    return {presetsIn(text ? &*text : nullptr)};
}

std::vector<ParameterPreset> ParameterPresetStore::presetsIn(const std::string* text) {
    if (!text) return {};
    const auto root = readableDocument(*text);
    if (!root) return {};
    // A document without maskScale 1000, whatever else it holds, is read on the older centre
    // scale.
    const bool usesCurrentMaskScale = exactInteger(member(*root, "maskScale")) == currentMaskScale;
    // readableDocument has already checked that presets exists and is an array, so this
    // dereference has a value.
    const Json& elements = *member(*root, "presets");

    std::vector<ParameterPreset> presets;
    // Only the first 20 elements count, even when some of them are skipped.
    for (std::size_t i = 0; i < std::min(elements.size(), maxPresets); ++i) {
        const Json& element = elements[i];
        if (!element.is_object()) continue;
        const Json* rawName = member(element, "name");
        if (!rawName || !rawName->is_string()) continue;
        auto name = ParameterPresetName::validated(rawName->get_ref<const std::string&>());
        if (!name) continue;
        // Names are compared after validation, so " A " and "A" are the same name, and the later
        // one is skipped.
        const bool taken = std::any_of(presets.begin(), presets.end(),
                                       [&](const ParameterPreset& preset) { return preset.name == *name; });
        if (taken) continue;
        const Json* parameters = member(element, "parameters");
        // An element without a parameters object becomes a preset of PhotoParameters::zero() that
        // still applies.
        if (!parameters || !parameters->is_object())
            presets.push_back({std::move(*name), PhotoParameters::zero(), true});
        else
            presets.push_back(presetFrom(std::move(*name), *parameters, usesCurrentMaskScale));
    }
    return presets;
}

std::string ParameterPresetStore::jsonString(const std::vector<ParameterPreset>& presets) {
    // The maskScale and version written here are exactly the values presetsIn requires, so a saved
    // text reads back on the current scale.
    std::string out = "{\n  \"maskScale\": 1000,\n  \"version\": 1,\n  \"presets\": [\n";
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (i > 0) out += ",\n";
        out += "    { \"name\": ";
        JsonText::appendQuoted(out, presets[i].name, JsonText::Slash::Escaped);
        out += ", \"parameters\": { ";
        bool first = true;
        // storageEntries is given true here, the same flag presetFrom passes to its key lookups,
        // so the keys written are the ones read back.
        for (const auto& entry : presets[i].parameters.storageEntries(true, MaskKindCatalog::current())) {
            if (!first) out += ", ";
            first = false;
            JsonText::appendQuoted(out, entry.key, JsonText::Slash::Escaped);
            out += ": ";
            out += std::to_string(entry.value);
        }
        out += " } }";
    }
    out += "\n  ]\n}";
    return out;
}

} // namespace sorvin
