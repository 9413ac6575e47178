#include "platform/Registry.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace tarvik::platform {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kFormat = "tarvik-registry 1";

const char* hiveName(RegHive hive) {
    return hive == RegHive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) return false;
    }
    return true;
}

// "\Software\\Tarvik\General\" -> "Software\Tarvik\General"
std::string normalizeKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// The member of an object whose name matches without regard to case.
Json* findNoCase(Json& object, const std::string& name) {
    if (!object.is_object()) return nullptr;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (equalNoCase(it.key(), name)) return &it.value();
    return nullptr;
}

bool isBelow(const std::string& key, const std::string& parent) {
    return key.size() > parent.size() && key[parent.size()] == '\\' &&
           equalNoCase(key.substr(0, parent.size()), parent);
}

}  // namespace

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path Registry::defaultFile() {
    if (const char* dir = std::getenv("TARVIK_CONFIG_DIR"); dir && *dir)
        return std::filesystem::path(dir) / "registry.json";
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tarvik" / "registry.json";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "tarvik" / "registry.json";
}

namespace {

// Reads the whole tree; a missing file is an empty tree, a corrupt one too (with a problem).
Json loadTree(const std::filesystem::path& file, std::string& problem) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Json::object();
    std::stringstream text;
    text << in.rdbuf();
    Json tree = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (tree.is_discarded() || !tree.is_object()) {
        problem = file.string() + ": not a valid settings file; its values are ignored";
        return Json::object();
    }
    return tree;
}

bool saveAtomically(const std::filesystem::path& file, const Json& tree, std::string& problem) {
    const std::string tmp = file.string() + ".tmp." + std::to_string(::getpid());
    const std::string text = tree.dump(2) + "\n";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem = tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        problem = file.string() + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool Registry::change(const std::function<bool(void*)>& edit) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const std::string lockPath = file_.string() + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        problem_ = lockPath + ": " + std::strerror(errno);
        return false;
    }
    ::flock(lock, LOCK_EX);
    std::string loadProblem;
    Json tree = loadTree(file_, loadProblem);
    if (!loadProblem.empty()) {
        // Keep the unreadable file for the user instead of silently overwriting it.
        std::filesystem::rename(file_, file_.string() + ".corrupt", ec);
    }
    bool ok = edit(&tree);
    if (ok) {
        tree["format"] = kFormat;
        ok = saveAtomically(file_, tree, problem_);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ok;
}

bool Registry::createKey(RegHive hive, const std::string& key) {
    if (keyExists(hive, key)) return true;
    const std::string k = normalizeKey(key);
    return change([&](void* p) {
        Json& tree = *static_cast<Json*>(p);
        Json& keys = tree[hiveName(hive)];
        if (!keys.is_object()) keys = Json::object();
        if (!findNoCase(keys, k)) keys[k] = Json::object();
        return true;
    });
}

bool Registry::keyExists(RegHive hive, const std::string& key) const {
    Json tree = loadTree(file_, problem_);
    Json* keys = findNoCase(tree, hiveName(hive));
    return keys && findNoCase(*keys, normalizeKey(key));
}

bool Registry::deleteKey(RegHive hive, const std::string& key) {
    const std::string k = normalizeKey(key);
    return change([&](void* p) {
        Json& tree = *static_cast<Json*>(p);
        Json* keys = findNoCase(tree, hiveName(hive));
        if (!keys || !keys->is_object()) return true;
        for (auto it = keys->begin(); it != keys->end();) {
            if (equalNoCase(it.key(), k) || isBelow(it.key(), k))
                it = keys->erase(it);
            else
                ++it;
        }
        return true;
    });
}

std::optional<RegValue> Registry::readValue(RegHive hive, const std::string& key,
                                            const std::string& name) const {
    Json tree = loadTree(file_, problem_);
    Json* keys = findNoCase(tree, hiveName(hive));
    Json* values = keys ? findNoCase(*keys, normalizeKey(key)) : nullptr;
    Json* value = values ? findNoCase(*values, name) : nullptr;
    if (!value || !value->is_object()) return std::nullopt;
    const Json type = value->value("type", Json());
    const Json data = value->value("data", Json());
    if (type == "REG_SZ" && data.is_string()) return RegValue{RegValue::Type::String, data.get<std::string>(), 0};
    if (type == "REG_DWORD" && data.is_number_unsigned() && data.get<std::uint64_t>() <= 0xFFFFFFFFu)
        return RegValue{RegValue::Type::Dword, {}, data.get<std::uint32_t>()};
    return std::nullopt;  // a value of a type this program does not know reads as missing
}

namespace {
bool storeValue(void* p, RegHive hive, const std::string& key, const std::string& name, Json value) {
    Json& tree = *static_cast<Json*>(p);
    Json& keys = tree[hiveName(hive)];
    if (!keys.is_object()) keys = Json::object();
    const std::string k = normalizeKey(key);
    Json* values = findNoCase(keys, k);
    if (!values || !values->is_object()) values = &(keys[k] = Json::object());
    if (Json* existing = findNoCase(*values, name))
        *existing = std::move(value);
    else
        (*values)[name] = std::move(value);
    return true;
}
}  // namespace

bool Registry::writeString(RegHive hive, const std::string& key, const std::string& name, const std::string& text) {
    return change([&](void* p) {
        return storeValue(p, hive, key, name, Json{{"type", "REG_SZ"}, {"data", text}});
    });
}

bool Registry::writeDword(RegHive hive, const std::string& key, const std::string& name, std::uint32_t value) {
    return change([&](void* p) {
        return storeValue(p, hive, key, name, Json{{"type", "REG_DWORD"}, {"data", value}});
    });
}

bool Registry::deleteValue(RegHive hive, const std::string& key, const std::string& name) {
    return change([&](void* p) {
        Json& tree = *static_cast<Json*>(p);
        Json* keys = findNoCase(tree, hiveName(hive));
        Json* values = keys ? findNoCase(*keys, normalizeKey(key)) : nullptr;
        if (!values || !values->is_object()) return true;
        for (auto it = values->begin(); it != values->end(); ++it)
            if (equalNoCase(it.key(), name)) {
                values->erase(it);
                break;
            }
        return true;
    });
}

Registry& systemRegistry() {
    static Registry registry(Registry::defaultFile());
    return registry;
}

}  // namespace tarvik::platform
