// The registry stand-in: typed values (string, DWORD) under a hive and a key path, kept in
// one JSON file in the user's configuration folder. Key paths and value names compare
// without regard to case, as on Windows. Every change is a read-modify-write of the file
// under a lock, written atomically (temporary file, fsync, rename), so two running programs
// and a crash in the middle never leave a half-written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvik::platform {

enum class RegHive { CurrentUser, LocalMachine };

struct RegValue {
    enum class Type { String, Dword };
    Type type = Type::String;
    std::string text;         // String
    std::uint32_t dword = 0;  // Dword
};

class Registry {
public:
    explicit Registry(std::filesystem::path file);

    // $TARVIK_CONFIG_DIR/registry.json, else $XDG_CONFIG_HOME/tarvik/registry.json,
    // else ~/.config/tarvik/registry.json.
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return file_; }

    // Opens the key, creating it when it does not exist. False when the file cannot be written.
    bool createKey(RegHive hive, const std::string& key);
    bool keyExists(RegHive hive, const std::string& key) const;
    bool deleteKey(RegHive hive, const std::string& key);  // the key and every key below it

    // A value of any type; nullopt when the key or the value does not exist. An empty value
    // name is the key's default value.
    std::optional<RegValue> readValue(RegHive hive, const std::string& key, const std::string& name) const;
    bool writeString(RegHive hive, const std::string& key, const std::string& name, const std::string& text);
    bool writeDword(RegHive hive, const std::string& key, const std::string& name, std::uint32_t value);
    bool deleteValue(RegHive hive, const std::string& key, const std::string& name);

    // Why the file could not be read (it is then taken as empty) or written; empty if fine.
    std::string lastProblem() const { return problem_; }

private:
    bool change(const std::function<bool(void* tree)>& edit);

    std::filesystem::path file_;
    mutable std::string problem_;
};

// The registry of this process (defaultFile()); tests point it elsewhere with TARVIK_CONFIG_DIR.
Registry& systemRegistry();

}  // namespace tarvik::platform
