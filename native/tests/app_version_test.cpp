#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "context/app_context.h"

namespace {

// Reads the package.json one directory above the source directory and requires its "version" field
// to equal context::VERSION.
TEST(AppVersion, IsTheVersionInPackageJson) {
  std::ifstream package(std::string(PELQUIN_SOURCE_DIR) + "/../package.json");
  ASSERT_TRUE(package);
  EXPECT_EQ(context::VERSION, nlohmann::json::parse(package).at("version").get<std::string>());
}

}  // namespace
