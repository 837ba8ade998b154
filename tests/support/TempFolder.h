#pragma once

// A fresh folder for one test, removed with everything below it afterwards.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace TestSupport {

class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<int> counter { 0 };
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        m_path = std::filesystem::path(::testing::TempDir()) /
            ("velmora_" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string String() const { return m_path.string(); }
    // The folder in the program's form, ending in '\'.
    std::string ProgramPath() const { return m_path.string() + "\\"; }

    // Writes a file below the folder ('/' between folders), making its folders.
    std::filesystem::path Write(const std::string& relative, std::string_view bytes) const
    {
        std::filesystem::path path = m_path / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // A folder below this one ('/' between folders), made; its path.
    std::string MakeFolder(const std::string& relative) const
    {
        std::filesystem::path path = m_path / relative;
        std::filesystem::create_directories(path);
        return path.string();
    }

    std::string Read(const std::string& relative) const
    {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
};

} // namespace TestSupport
