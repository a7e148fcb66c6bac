/*
 * Provides the one process-wide UI draw list, built on first use.
 */
#include "engine/ui/UIDrawList.h"

namespace engine {

UIDrawList& FrameUIDrawList() {
    static UIDrawList list;
    return list;
}

}  // namespace engine
