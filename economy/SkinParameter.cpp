/*
 * Reads the skin catalogue from JSON and gives each skin its level and unlock notifications.
 * ParseSkinCatalogue checks the outer shape, then reads, validates and appends the entries in
 * order, with ParseHex turning colour text into components. The first entry that fails a check
 * ends the parse with the reason in error and no partial catalogue.
 */
#include "economy/SkinParameter.h"

#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace economy {

// Lowers a level above the maximum, 7 of 5 becoming 5, before listeners run. Each call made at the
// maximum notifies again.
void SkinParameter::Skin::CheckMaxLevelReached() {
    if (level < maxLevel) return;
    level = maxLevel;
    OnMaxLevelReached.Invoke();
}

void SkinParameter::Skin::CheckSkinUnlocked() {
    if (unlocked) OnUnlocked.Invoke();
}

// The flag is set before the event, so listeners already see the skin as unlocked. A repeated call
// notifies again.
void SkinParameter::Skin::UnlockSkin() {
    unlocked = true;
    OnUnlocked.Invoke();
}

namespace {

bool ParseHex(const std::string& s, glm::vec4& out) {
    std::string h = s;
    if (!h.empty() && h[0] == '#') h = h.substr(1);
    if (h.size() != 6 && h.size() != 8) return false;
    // All characters are checked first because stoi would accept "1g" as 1 and throw on "gg".
    for (char c : h)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Takes two digits per component: "#FF8000" gives 1, 0.502 and 0. Alpha is 1 unless eight
    // digits are given.
    auto byte = [&](int i) { return std::stoi(h.substr(i * 2, 2), nullptr, 16) / 255.f; };
    out = {byte(0), byte(1), byte(2), h.size() == 8 ? byte(3) : 1.f};
    return true;
}

}  // namespace

std::optional<SkinParameter> ParseSkinCatalogue(const std::string& text, std::string& error) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("skins") || !doc["skins"].is_array()) {
        error = "expected an object with a \"skins\" array";
        return std::nullopt;
    }
    SkinParameter out;
    std::set<std::string> ids;
    int index = 0;
    for (const auto& e : doc["skins"]) {
        auto fail = [&](const std::string& what) {
            error = fmt::format("skin {} ({}): {}", index, e.is_object() ? e.value("id", std::string("?")) : "?", what);
            return std::nullopt;
        };
        if (!e.is_object()) return fail("not an object");
        SkinParameter::Skin s;
        // Required fields use at(), which throws when the key is absent. Optional ones use
        // value(), which falls back to a default for an absent key but still throws on a wrong
        // type.
        try {
            s.id = e.at("id").get<std::string>();
            if (s.id.empty()) return fail("empty id");
            if (!ids.insert(s.id).second) return fail("duplicate id");
            s.displayName = e.value("name", s.id);
            s.defaultSkin = e.value("default", false);
            s.unlocked = e.value("unlocked", false);
            s.basePrice = e.at("basePrice").get<double>();
            s.baseReward = e.at("baseReward").get<double>();
            s.maxLevel = e.at("maxLevel").get<int>();
            s.level = e.value("level", 1);
            s.modelVariant = e.value("model", 0);
            s.accessory = e.value("accessory", std::string());
            // Id "chef" defaults to "SkinIcons/chef" and "SkinIcons/chef/Locked", two separate
            // names as SkinIcons::Register needs.
            s.icon = e.value("icon", "SkinIcons/" + s.id);
            s.lockedIcon = e.value("lockedIcon", "SkinIcons/" + s.id + "/Locked");
            if (!ParseHex(e.at("body").get<std::string>(), s.bodyColor)) return fail("\"body\" is not a #RRGGBB colour");
            if (!ParseHex(e.at("head").get<std::string>(), s.headColor)) return fail("\"head\" is not a #RRGGBB colour");
            if (!ParseHex(e.value("accent", std::string("#FFFFFF")), s.accentColor))
                return fail("\"accent\" is not a #RRGGBB colour");
        } catch (const nlohmann::json::exception& ex) {
            return fail(fmt::format("missing or mistyped field ({})", ex.what()));
        }
        // The negated comparison also rejects NaN, which "< 0" would let through.
        if (!(s.basePrice >= 0) || !(s.baseReward >= 0)) return fail("basePrice and baseReward must be 0 or more");
        if (s.maxLevel < 1) return fail("maxLevel must be 1 or more");
        // Level 0 is accepted. A level above maxLevel passes too, and CheckMaxLevelReached lowers
        // it when called.
        if (s.level < 0) return fail("level must be 0 or more");
        if (s.modelVariant < 0 || s.modelVariant > 1) return fail("model must be 0 or 1");
        // Price and reward start at their base values whatever level was read.
        s.currentPrice = s.basePrice;
        s.currentReward = s.baseReward;
        out.skins.push_back(s);
        ++index;
    }
    if (out.skins.empty()) {
        error = "the catalogue holds no skin";
        return std::nullopt;
    }
    return out;
}

}  // namespace economy
