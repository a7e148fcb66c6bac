// The authored level table: any text is refused with a reason or gives a table the recipe draw
// can use (the count rule holds and every recipe has a vehicle).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/LevelTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LevelTable table;
    std::string error;
    if (!LevelTable::Parse(text, table, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (!LevelTable::CountSuitsDraw(static_cast<int>(table.levels.size()))) std::abort();
    return 0;
}
