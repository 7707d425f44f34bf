// Where the browser keeps its data between runs, and when it keeps it in
// memory instead: a folder that cannot be made, a relative path, or a cookie
// store that is not a database each give one reason and no folders; an
// empty store (never written) and a real database are taken.
#include "host/browser/webkit/BrowserDataFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quarrow::test {
namespace {

namespace fs = std::filesystem;

struct StoreCase {
    const char* name;
    std::optional<std::string> cookieBytes; // written to the store first; nothing: no store
    bool dataIsAFile;        // a file stands where the data folder goes
    bool relative;
    const char* problem;     // what the reason says; null: the folders are taken
};

class BrowserDataFoldersTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(BrowserDataFoldersTest, TakesUsableFoldersAndOtherwiseSaysWhyInOneLine)
{
    const StoreCase& c = GetParam();
    const fs::path root = fs::path(QUARROW_TEST_OUTPUT_DIR) / "data-folders" / c.name;
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string data = (root / "data" / "quarrow").string();
    const std::string cache = (root / "cache" / "quarrow").string();
    if (c.dataIsAFile) {
        fs::create_directories(root / "data");
        std::ofstream(data) << "not a folder\n";
    }
    if (c.cookieBytes) {
        fs::create_directories(data);
        std::ofstream(data + "/" + BrowserDataFolders::kCookieFile, std::ios::binary) << *c.cookieBytes;
    }
    const BrowserDataFolders folders = BrowserDataFolders::at(c.relative ? "quarrow" : data, cache);
    if (!c.problem) {
        EXPECT_EQ(data, folders.data);
        EXPECT_EQ(cache, folders.cache);
        EXPECT_EQ("", folders.problem);
        EXPECT_TRUE(fs::is_directory(data) && fs::is_directory(cache));
        // Nothing of the check stays behind.
        EXPECT_EQ(c.cookieBytes ? 1 : 0, std::distance(fs::directory_iterator(data), fs::directory_iterator()));
        return;
    }
    EXPECT_EQ("", folders.data);
    EXPECT_EQ("", folders.cache);
    EXPECT_THAT(folders.problem, ::testing::HasSubstr(c.problem));
    EXPECT_EQ(std::string::npos, folders.problem.find('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, BrowserDataFoldersTest,
    ::testing::Values(StoreCase{"Fresh", std::nullopt, false, false, nullptr},
                      StoreCase{"NeverWritten", "", false, false, nullptr},
                      StoreCase{"Database", std::string("SQLite format 3\0 and pages", 26), false, false, nullptr},
                      StoreCase{"Corrupt", "garbage, not a database at all", false, false, "is not a cookie database"},
                      StoreCase{"Truncated", "SQLite", false, false, "is not a cookie database"},
                      StoreCase{"DataFolderIsAFile", std::nullopt, true, false, "cannot make"},
                      StoreCase{"Relative", std::nullopt, false, true, "is not an absolute path"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarrow::test
