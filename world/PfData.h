#pragma once
// Layout records of a built world. A city or nature world is saved as the JSON text of its
// records so that reloading the scene within a group of levels rebuilds the same world.
//
// Text form: {"datas":[{"path":…,"name":…,"childName":…,"t":{"x","y","z"},"r":{"x","y","z","w"},
// "s":{"x","y","z"},"siblingIdx":int}, …]}, members in that order. Coordinates are written with
// the shortest digits that read back to the same single-precision value.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

struct PfData {
    std::string path;       // resource path of the template ("BusStops/…", "Bridges/…", …)
    std::string name;       // name given to the restored object
    std::string childName;  // stops and structures: name of the first child / kind; else ""
    glm::vec3 t{0.f};       // world position
    glm::quat r{1.f, 0.f, 0.f, 0.f};  // world rotation
    glm::vec3 s{1.f};       // local scale
    int siblingIdx = 0;     // stops: section index; others 0

    PfData() = default;
    PfData(std::string name, std::string path, const glm::vec3& t, const glm::quat& r, const glm::vec3& s,
           int siblingIdx, std::string childName);

    bool operator==(const PfData&) const = default;
};

struct PfDatas {
    std::vector<PfData> datas;

    PfDatas() = default;
    explicit PfDatas(std::vector<PfData> d) : datas(std::move(d)) {}

    std::string SaveToString() const;
    // Parses saved text. Returns false (and says why in `error`) when the text is not a layout;
    // `out` is left empty then. Empty text is not a layout either (nothing saved).
    static bool TryParse(const std::string& text, PfDatas& out, std::string* error = nullptr);
};
