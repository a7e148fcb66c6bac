/*
 * Writes layout records as JSON text and reads them back. SaveToString builds the tree with Vec3
 * and Quat, and TryParse mirrors it through ReadVec3, ReadQuat and Num. Errors met while reading
 * travel as exceptions up to TryParse, which turns them into false and a message. Both directions
 * must use the same keys: a member that TryParse newly requires makes texts saved without it
 * unreadable.
 */
#include "world/PfData.h"

#include <nlohmann/json.hpp>

namespace {

// Insertion-ordered members and single-precision numbers: the members come out in declaration
// order and floats are printed with the shortest digits that round-trip as floats.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

Json Vec3(const glm::vec3& v) {
    Json j = Json::object();
    j["x"] = v.x;
    j["y"] = v.y;
    j["z"] = v.z;
    return j;
}

Json Quat(const glm::quat& q) {
    Json j = Json::object();
    j["x"] = q.x;
    j["y"] = q.y;
    j["z"] = q.z;
    j["w"] = q.w;
    return j;
}

// A missing key throws from at(), a value of the wrong kind from the check below; whole numbers
// such as 3 pass as floats.
float Num(const Json& j, const char* key) {
    const Json& v = j.at(key);
    if (!v.is_number()) throw std::runtime_error(std::string("member \"") + key + "\" is not a number");
    return v.get<float>();
}

glm::vec3 ReadVec3(const Json& j) { return {Num(j, "x"), Num(j, "y"), Num(j, "z")}; }

glm::quat ReadQuat(const Json& j) {
    // glm::quat's constructor takes w first.
    return glm::quat(Num(j, "w"), Num(j, "x"), Num(j, "y"), Num(j, "z"));
}

}  // namespace

// The parameters take name before path, the reverse of the member order; both are strings, so
// swapped arguments still compile.
PfData::PfData(std::string name_, std::string path_, const glm::vec3& t_, const glm::quat& r_, const glm::vec3& s_,
               int siblingIdx_, std::string childName_)
    : path(std::move(path_)), name(std::move(name_)), childName(std::move(childName_)), t(t_), r(r_), s(s_),
      siblingIdx(siblingIdx_) {}

std::string PfDatas::SaveToString() const {
    Json arr = Json::array();
    for (const PfData& d : datas) {
        Json j = Json::object();
        j["path"] = d.path;
        j["name"] = d.name;
        j["childName"] = d.childName;
        j["t"] = Vec3(d.t);
        j["r"] = Quat(d.r);
        j["s"] = Vec3(d.s);
        j["siblingIdx"] = d.siblingIdx;
        arr.push_back(std::move(j));
    }
    Json root = Json::object();
    root["datas"] = std::move(arr);
    return root.dump();
}

bool PfDatas::TryParse(const std::string& text, PfDatas& out, std::string* error) {
    // Clearing before any check keeps old records from surviving a failed parse.
    out.datas.clear();
    if (text.empty()) {
        if (error) *error = "empty text";
        return false;
    }
    try {
        Json root = Json::parse(text);
        const Json& arr = root.at("datas");
        if (!arr.is_array()) throw std::runtime_error("\"datas\" is not an array");
        // Records gather in a local list and reach out only after the last one is read, so a bad
        // tenth record also discards the nine before it.
        std::vector<PfData> parsed;
        parsed.reserve(arr.size());
        for (const Json& j : arr) {
            PfData d;
            d.path = j.at("path").get<std::string>();
            d.name = j.at("name").get<std::string>();
            d.childName = j.at("childName").get<std::string>();
            d.t = ReadVec3(j.at("t"));
            d.r = ReadQuat(j.at("r"));
            d.s = ReadVec3(j.at("s"));
            const Json& idx = j.at("siblingIdx");
            // Without this check get<int>() would quietly cut 2.5 down to 2.
            if (!idx.is_number_integer()) throw std::runtime_error("\"siblingIdx\" is not an integer");
            d.siblingIdx = idx.get<int>();
            parsed.push_back(std::move(d));
        }
        out.datas = std::move(parsed);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}
