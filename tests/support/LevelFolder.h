#pragma once
// A level folder made fresh in a temporary directory for one test (settings.json, scenes,
// templates/, assets/ are written by the test), and removed when the test ends.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class LevelFolder {
protected:
    std::filesystem::path dir;

    // Makes /tmp/coffee-<tag>-XXXXXX with empty templates/ and assets/ folders.
    void MakeLevelFolder(const std::string& tag) {
        std::string pattern = "/tmp/coffee-" + tag + "-XXXXXX";
        dir = mkdtemp(pattern.data());
        std::filesystem::create_directories(dir / "templates");
        std::filesystem::create_directories(dir / "assets");
    }
    void RemoveLevelFolder() {
        if (!dir.empty()) std::filesystem::remove_all(dir);
        dir.clear();
    }
    // Writes `text` to `rel` inside the folder, making the folders on the way.
    void Write(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    // Problem lists as one text, a line each, for assertion messages and searching.
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
};
