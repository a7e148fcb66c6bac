#pragma once
// CoinMultiplierData: the rewarded coin boost's tuning (authored with the scene).
struct CoinMultiplierData {
    int m_MultiplyingValue = 2;        // every boarding passenger is worth this many times more
    float m_MultiplyingTime = 120.f;   // seconds of wall-clock time
    int m_MultiplyInARowCount = 0;     // declared, not used
};
