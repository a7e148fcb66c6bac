/*
 * Maps each environment kind to its enumerator's spelling; a value outside the three gives "?".
 */
#include "world/EnvironmentTypes.h"

const char* ToString(EEnvironmentType type) {
    switch (type) {
        case EEnvironmentType::CITY: return "CITY";
        case EEnvironmentType::NATURE: return "NATURE";
        case EEnvironmentType::BEACH: return "BEACH";
    }
    return "?";
}
