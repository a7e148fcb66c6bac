#pragma once
// TData: typed access to the game-flow keys of Data on the saved settings (engine::Prefs).
//
// A key's stored form follows from the type of its default in GameController::Datas:
//   bool -> int 1/0 (reads true exactly when the stored int is 1), int -> int, float -> float,
//   string -> string, vec2/vec3 -> the TVector2/TVector3 text form, colour (vec4) -> the TColor
//   text form.
// Asking for, or writing, another type than the default's is a programming error: it is logged
// as a type error, the store is not touched, and Get returns a value-initialised T.
#include <glm/glm.hpp>
#include <string>
#include <type_traits>
#include <variant>

#include "game/Data.h"

// A boxed default or value. glm::vec4 is a colour.
using DataValue = std::variant<bool, int, float, std::string, glm::vec2, glm::vec3, glm::vec4>;

class TData {
public:
    template <class T>
    static T Get(Data key) {
        DataValue v = GetBoxed(key, TypeIndexOf<T>());
        if (auto* p = std::get_if<T>(&v)) return *p;
        return T{};
    }
    // Returns false (and writes nothing) on a type mismatch or a key without a default.
    template <class T>
    static bool Set(Data key, const T& value) {
        if constexpr (std::is_convertible_v<T, std::string> && !std::is_same_v<T, bool>)
            return SetBoxed(key, DataValue(std::string(value)));
        else
            return SetBoxed(key, DataValue(value));
    }
    static bool SetBoxed(Data key, const DataValue& value);
    // The stored value, or the default when nothing is stored; `wanted` is the variant index the
    // caller asks for (a mismatch logs a type error and gives the default's type, untouched).
    static DataValue GetBoxed(Data key, size_t wanted);

private:
    template <class T>
    static constexpr size_t TypeIndexOf() {
        if constexpr (std::is_same_v<T, bool>) return 0;
        else if constexpr (std::is_same_v<T, int>) return 1;
        else if constexpr (std::is_same_v<T, float>) return 2;
        else if constexpr (std::is_same_v<T, std::string>) return 3;
        else if constexpr (std::is_same_v<T, glm::vec2>) return 4;
        else if constexpr (std::is_same_v<T, glm::vec3>) return 5;
        else if constexpr (std::is_same_v<T, glm::vec4>) return 6;
        else static_assert(sizeof(T) == 0, "TData holds bool, int, float, string, vec2, vec3 or colour");
    }
};
