// The bank's saved text, the short money format and the timer text. The first bytes are also
// read as a raw double / float, so NaN, infinities, denormals and huge values reach the formats.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "economy/Extensions.h"
#include "economy/MoneyManager.h"
#include "ui/CanvasController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    double money = 0;
    if (economy::MoneyManager::ParseBank(text, money)) {
        if (!std::isfinite(money)) std::abort();
        double back = 0;  // what is saved reads back exactly
        if (!economy::MoneyManager::ParseBank(economy::MoneyManager::FormatBank(money), back) || back != money)
            std::abort();
        (void)economy::Extensions::ToShortString(money);
    }
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        (void)economy::Extensions::ToShortString(d);
        if (std::isfinite(d)) {
            double back = 0;
            if (!economy::MoneyManager::ParseBank(economy::MoneyManager::FormatBank(d), back) || back != d)
                std::abort();
        }
    }
    if (size >= sizeof(float)) {
        float f;
        std::memcpy(&f, data, sizeof f);
        (void)ui::CanvasController::FormatTime(f);
    }
    if (size >= sizeof(int)) {
        int index;
        std::memcpy(&index, data, sizeof index);
        if (index >= 0 && index < 26 * 26) {
            std::string idx = economy::Extensions::GetNewIndex(index);
            if (idx.size() != 2) std::abort();
        }
    }
    return 0;
}
