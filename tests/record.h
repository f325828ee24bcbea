#pragma once

// Records of what the program does for many inputs, kept in
// tests/fixtures/: each input's line begins with "> ", and the lines after
// it say what the program made of it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Checks `now` against the record tests/fixtures/`name`, line by line,
// showing the first line that differs and the input it belongs to; or,
// where the environment variable `recordAgain` is set and not empty,
// writes `now` as the record instead.
inline void ExpectRecord(const std::string& name, const std::string& now,
                         const char* recordAgain) {
  const std::string path =
      std::string(CONV_SOURCE_DIR) + "/tests/fixtures/" + name;
  const char* again = std::getenv(recordAgain);
  if (again != nullptr && *again != '\0') {
    std::ofstream out(path, std::ios::binary);
    out << now;
    ASSERT_TRUE(out.flush().good()) << path;
    return;
  }
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file.good()) << path;
  std::stringstream was;
  was << file.rdbuf();
  std::istringstream expected(was.str());
  std::istringstream got(now);
  std::string want;
  std::string have;
  std::string input;
  for (size_t line = 1;; ++line) {
    bool more = static_cast<bool>(std::getline(expected, want));
    bool moreHave = static_cast<bool>(std::getline(got, have));
    if (!more && !moreHave)
      break;
    if (moreHave && have.rfind("> ", 0) == 0)
      input = have;
    ASSERT_EQ(more ? want : "(nothing)", moreHave ? have : "(nothing)")
        << "line " << line << " of " << path << ", under " << input
        << "; if the change is meant, set " << recordAgain
        << "=1 to record again";
  }
}
