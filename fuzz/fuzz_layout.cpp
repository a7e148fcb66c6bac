// The saved world layout (the JSON text under "PfDatas" / "NaturePfDatas"): any text is either
// refused with a reason or parsed into records that save to a text which parses to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "world/PfData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PfDatas parsed;
    std::string error;
    if (!PfDatas::TryParse(text, parsed, &error)) {
        if (error.empty() || !parsed.datas.empty()) std::abort();  // refused: a reason, nothing kept
        return 0;
    }
    PfDatas again;
    if (!PfDatas::TryParse(parsed.SaveToString(), again)) std::abort();
    if (again.SaveToString() != parsed.SaveToString()) std::abort();
    return 0;
}
