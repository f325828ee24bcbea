/*
 * Gives each test of a fixture derived from TempDir its own folder under the system's temporary
 * directory, named by suite, test and process id, so parallel runs of different processes do not
 * share one. SetUp creates it and TearDown removes it, and Path, WriteFile, ReadFile and Listing
 * all name files relative to root.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info =
        ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::filesystem::temp_directory_path() /
           (std::string("conv-test-") + info->test_suite_name() + "-" +
            info->name() + "-" + std::to_string(::getpid()));
    // Clearing first removes anything a previous run with the same name and process id left
    // behind.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::string Path(const std::string& name) const {
    return (root / name).string();
  }

  void WriteFile(const std::string& name, const std::string& content) const {
    // Opening without append truncates, so writing a name twice keeps only the last content.
    std::ofstream(Path(name), std::ios::binary) << content;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    // A file that cannot be opened reads as an empty string rather than failing the test.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The names in the folder, sorted, separated by spaces.
  std::string Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
      text += (text.empty() ? "" : " ") + name;
    return text;
  }

  std::filesystem::path root;
};
