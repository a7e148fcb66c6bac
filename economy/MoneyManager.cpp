#include "economy/MoneyManager.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/save/Prefs.h"
#include "game/GameController.h"
#include "game/Sfx.h"

namespace economy {

namespace {

// The curve shared by prices and rewards: base x factor^level rounded half to even, bumped by one
// when it equals the previous level's rounded (unbumped) value. 0.1f, not 0.1: the comparison is
// in effect "equal".
double Curve(double base, int level, double factor) {
    if (level == 0) return base;
    double p = std::nearbyint(base * std::pow(factor, level));
    if (level <= 1) return p;
    double q = std::nearbyint(base * std::pow(factor, level - 1));
    if (std::abs(q - p) < static_cast<double>(0.1f)) return p + 1;
    return p;
}

}  // namespace

engine::Event<>& MoneyManager::OnMoneyChanged() {
    static engine::Event<> e;
    return e;
}

double MoneyManager::GetPrice(double basePrice, int level) { return Curve(basePrice, level, 1.1); }

double MoneyManager::GetReward(double baseReward, int level) {
    if (level == 0) return baseReward;
    if (baseReward == 1.0) return level;
    return Curve(baseReward, level, 1.07);
}

std::string MoneyManager::FormatBank(double money) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, money);
    return std::string(buf, res.ptr);
}

bool MoneyManager::ParseBank(const std::string& text, double& money) {
    std::string s = text;
    // Trim blanks; a decimal comma (a locale's text form) reads as a point.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
    s = s.substr(start);
    for (char& c : s)
        if (c == ',') c = '.';
    if (s.empty()) return false;
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    money = v;
    return true;
}

void MoneyManager::Awake() {
    std::string text = engine::Prefs::GetString(PLAYER_PREFS_MONEY, "0");
    double money = 0;
    if (ParseBank(text, money)) {
        currentMoney = money;
        return;
    }
    // Keep the unreadable text aside so nothing is lost, and start from an empty bank.
    std::string aside = std::string(PLAYER_PREFS_MONEY) + ".unreadable";
    engine::Prefs::SetString(aside, text);
    engine::Log::Error("economy", fmt::format("saved money \"{}\" under {} is not a number; starting from 0 "
                                              "(the old text is kept under {})",
                                              text, PLAYER_PREFS_MONEY, aside));
    currentMoney = 0;
}

void MoneyManager::Save() {
    engine::Prefs::SetString(PLAYER_PREFS_MONEY, FormatBank(currentMoney));
    OnMoneyChanged().Invoke();
}

void MoneyManager::AddMoney(double increment) {
    int level = GameController::Level;
    if (lastIncrementLevel == level) {
        lastIncrement += increment;
    } else {
        lastIncrement = increment;
        lastIncrementLevel = level;
    }
    currentMoney += increment;
    Save();
    if (increment > 0) sfx::Coins(increment);
}

bool MoneyManager::Pay(double cost) {
    if (currentMoney < cost) return false;
    currentMoney -= cost;
    Save();
    return true;
}

}  // namespace economy
